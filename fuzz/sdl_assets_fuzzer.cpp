// The SDL backend's loading of the game's pictures and sounds on garbled
// bytes: whatever is in the file, LoadPicture, LoadPictureGrid (with the
// grids the game uses) and LoadEffectSound either give something that draws
// and plays or a handle that does nothing, and never crash.
//
// The tunes are left to the damaged-data test of the real game and to the
// header checks' own table of cases.
//
// Runs on SDL's invisible drivers (offscreen video, dummy audio) unless the
// environment names others. SDL and its mixer come from Debian without
// coverage instrumentation, so libFuzzer sees only the backend's own code:
// this target mostly mutates the seed files blindly, which is what a damaged
// file on disk looks like anyway.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "platform/program.h"
#include "platform/sdl/sdl_internal.h"

namespace {

// One file under the names the game's loaders see (hard links, so writing
// one rewrites both): SDL_mixer may go by a name's ending.
constexpr char kPicture[] = "./garbled.bmp";
constexpr char kSound[] = "./garbled.wav";

// The grids of the game's sheets.
struct Grid {
  int tiles, columns, rows, width, height;
};
constexpr Grid kGrids[] = {
    {6, 6, 1, 32, 32}, {6, 3, 2, 32, 32}, {9, 3, 3, 32, 32},  {2, 1, 2, 72, 96},
    {3, 3, 1, 24, 12}, {10, 10, 1, 8, 12}, {48, 6, 8, 16, 16},
};

// Sounds are released only with the whole sound system, so it is restarted
// after this many loaded sounds to keep memory flat over millions of inputs.
constexpr int kSoundsPerRestart = 64;
int soundsLoaded = 0;

void Draw(PictureHandle picture) {
  DrawPicture(-8, 300, picture);
  DrawPictureRotated(320, 240, 0.7, picture);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  fuzz::EnterScratchFolder("corvanet-fuzz-sdl");
  fuzz::WriteFile(kPicture, nullptr, 0);
  if (link(kPicture, kSound) != 0) fuzz::Fail("cannot link the file's names");
  SetWindowedMode(true);
  SetWindowCaption("Corvanet fuzzing");
  if (InitPlatform() != 0) fuzz::Fail("the SDL backend did not start");
  SelectBackBuffer();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteFile(kPicture, data, size);

  ClearBackBuffer();
  Draw(LoadPicture(kPicture));
  // One grid per input, picked by its length, so that every grid meets every
  // kind of file over a run without decoding each input seven times.
  const Grid& g = kGrids[size % (sizeof kGrids / sizeof kGrids[0])];
  std::vector<PictureHandle> tiles(static_cast<std::size_t>(g.tiles), 12345);
  const int result = LoadPictureGrid(kPicture, g.tiles, g.columns, g.rows, g.width, g.height, tiles.data());
  for (PictureHandle tile : tiles) {
    fuzz::Check(result == 0 || tile < 0, "a failed sheet left a handle that draws");
    Draw(tile);
  }
  sdl_backend::ReleasePictures();

  const SoundHandle sound = LoadEffectSound(kSound, 3);
  SetEffectVolume(128, sound);
  for (int i = 0; i < 4; ++i) PlayEffect(sound);
  if (sound >= 0 && ++soundsLoaded == kSoundsPerRestart) {
    soundsLoaded = 0;
    sdl_backend::StopSound();
    sdl_backend::StartSound();
  }
  return 0;
}
