/*
 * Implements the helpers declared in sdl_fixture.h. A static initializer picks SDL's offscreen
 * video and dummy audio drivers before any test opens SDL, and leaves alone any driver already
 * named in the environment. PlatformTest opens the platform and clears the back buffer before each
 * test, then shuts it down and resets the settings, bindings and controller mapping afterwards.
 * The file writers build BMPs through an SDL surface, and WAV and MIDI files byte by byte through
 * the Put helpers. PeakListener hooks the mixer's post-mix callback, and every instance shares one
 * atomic peak.
 */
#include "sdl_fixture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <ostream>
#include <vector>

namespace {

// Unless told otherwise the tests run on SDL's invisible drivers, so that
// nothing flashes up on a desktop or sounds from its speakers while they run.
[[maybe_unused]] const bool kQuietDriversChosen = [] {
  // The last argument 0 keeps a driver the environment already names, so a run can still pick real
  // drivers.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();

}  // namespace

namespace sdltest {

void PlatformTest::SetUp() {
  // Window mode and caption are given before InitPlatform opens the platform.
  SetWindowedMode(true);
  SetWindowCaption("Corvanet under test");
  ASSERT_EQ(InitPlatform(), 0) << SDL_GetError();
  // Clearing after selecting the back buffer makes every test start on black.
  SelectBackBuffer();
  ClearBackBuffer();
}

void PlatformTest::TearDown() {
  // Sound levels, key bindings and the mapping file survive ShutdownPlatform, so they are reset
  // here; otherwise one test's changes would reach the next.
  ShutdownPlatform();
  // The player's settings outlive a shutdown, as they would in the program.
  SetSoundLevels({100, 100, false});
  sdl_backend::ResetBindings();
  SetControllerMappingFile(nullptr);
}

void PrintTo(const Rgb& colour, std::ostream* out) {
  *out << "(" << colour.red << ", " << colour.green << ", " << colour.blue << ")";
}

void WriteBmp(const std::string& path, int width, int height,
              const std::function<Rgb(int x, int y)>& colourAt) {
  // A 24-bit surface filled one 1 x 1 rectangle at a time; slow, but the test pictures are tiny. A
  // failed ASSERT here returns only from this helper, not from the calling test.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24);
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb colour = colourAt(x, y);
      const SDL_Rect pixel{x, y, 1, 1};
      SDL_FillRect(surface, &pixel,
                   SDL_MapRGB(surface->format, static_cast<Uint8>(colour.red),
                              static_cast<Uint8>(colour.green), static_cast<Uint8>(colour.blue)));
    }
  }
  EXPECT_EQ(SDL_SaveBMP(surface, path.c_str()), 0) << SDL_GetError();
  SDL_FreeSurface(surface);
}

namespace {

// Least significant byte first: 0x01020304 with bytes 2 appends 0x04, 0x03.
void PutLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Most significant byte first, as MIDI needs: 6 with bytes 4 appends 00 00 00 06.
void PutBig(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Appends the characters without the terminating zero, as chunk tags need.
void PutText(std::vector<std::uint8_t>& out, const char* text) {
  for (; *text != '\0'; ++text) out.push_back(static_cast<std::uint8_t>(*text));
}

// A failed write is recorded with EXPECT and is not fatal, so the test goes on and may fail later
// on a broken file.
void Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(file.good()) << path;
}

// A track chunk is its tag, then the event bytes' count as four big-endian bytes, then the events.
void PutTrack(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& events) {
  PutText(out, "MTrk");
  PutBig(out, static_cast<std::uint32_t>(events.size()), 4);
  out.insert(out.end(), events.begin(), events.end());
}

}  // namespace

void WriteWav(const std::string& path, double seconds) {
  constexpr std::uint32_t kRate = 44100;
  // Truncates: 0.5 seconds gives 22050 frames, and so 88200 data bytes at 4 bytes a frame (two
  // 16-bit channels).
  const auto frames = static_cast<std::uint32_t>(seconds * kRate);
  const std::uint32_t dataBytes = frames * 4;
  std::vector<std::uint8_t> out;
  PutText(out, "RIFF");
  // The RIFF size leaves out its own 8 bytes of tag and size: 36 header bytes plus the data.
  PutLittle(out, 36 + dataBytes, 4);
  PutText(out, "WAVEfmt ");
  PutLittle(out, 16, 4);
  PutLittle(out, 1, 2);  // PCM
  PutLittle(out, 2, 2);  // stereo
  PutLittle(out, kRate, 4);
  // Byte rate and block align follow from 2 channels of 2 bytes: rate x 4 bytes a second and 4
  // bytes a frame.
  PutLittle(out, kRate * 4, 4);
  PutLittle(out, 4, 2);
  PutLittle(out, 16, 2);
  PutText(out, "data");
  PutLittle(out, dataBytes, 4);
  for (std::uint32_t i = 0; i < frames; ++i) {
    // A 440 Hz sine at amplitude 12000, below the 16-bit limit of 32767, written the same to both
    // channels.
    const double wave = std::sin(2.0 * std::numbers::pi * 440.0 * i / kRate);
    const auto sample = static_cast<std::int16_t>(wave * 12000.0);
    PutLittle(out, static_cast<std::uint16_t>(sample), 2);
    PutLittle(out, static_cast<std::uint16_t>(sample), 2);
  }
  Save(path, out);
}

void WriteMidi(const std::string& path) {
  std::vector<std::uint8_t> out;
  PutText(out, "MThd");
  // The header chunk always holds 6 bytes: format, track count and division.
  PutBig(out, 6, 4);
  PutBig(out, 1, 2);   // format 1
  PutBig(out, 2, 2);   // a tempo track and a note track
  PutBig(out, 96, 2);  // ticks per quarter note
  PutTrack(out, {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // 120 beats a minute
                 0x00, 0xFF, 0x2F, 0x00});
  // Each note-off follows its note-on after a delta of 96 ticks, a quarter at the header's
  // division. The whole note's delta takes two bytes in MIDI's variable-length form. Each track
  // must end with the end-of-track event.
  PutTrack(out, {0x00, 0xC0, 0x00,                     // acoustic grand piano
                 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 64,  // C, E, G a quarter each
                 0x00, 0x90, 64, 100, 0x60, 0x80, 64, 64,
                 0x00, 0x90, 67, 100, 0x83, 0x00, 0x80, 67, 64,  // G held for a whole note
                 0x00, 0xFF, 0x2F, 0x00});
  Save(path, out);
}

Rgb ReadPixel(int x, int y) {
  // Drawing is settled first so the read sees everything drawn so far.
  sdl_backend::SettleDrawing();
  const SDL_Rect pixel{x, y, 1, 1};
  Uint32 value = 0;
  if (SDL_RenderReadPixels(sdl_backend::Renderer(), &pixel, SDL_PIXELFORMAT_ARGB8888, &value,
                           sizeof value) != 0) {
    // The failure is non-fatal, and the pixel then reads as black because value stays 0.
    ADD_FAILURE() << "reading the back buffer: " << SDL_GetError();
  }
  return {static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
          static_cast<int>(value & 0xFF)};
}

::testing::AssertionResult ColourNear(const Rgb& actual, const Rgb& expected, int tolerance) {
  // The bound is inclusive on each channel, so tolerance 0 means an exact match.
  if (std::abs(actual.red - expected.red) <= tolerance &&
      std::abs(actual.green - expected.green) <= tolerance &&
      std::abs(actual.blue - expected.blue) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "(" << actual.red << ", " << actual.green << ", " << actual.blue << ") is not within "
         << tolerance << " of (" << expected.red << ", " << expected.green << ", " << expected.blue
         << ")";
}

// Only the name pointer is kept, so the caller's string must outlive this object. The old value is
// saved before it is changed.
ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) saved_ = old;
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  // If a value was saved it is put back; otherwise the variable is unset, even if the constructor
  // had set it.
  if (saved_) {
    setenv(name_, saved_->c_str(), 1);
  } else {
    unsetenv(name_);
  }
}

namespace {

// Written on the mixer's thread, read on the test's.
std::atomic<int> loudestSample{0};

// The stream is read as 16-bit samples, so length bytes hold length / 2 of them. Only a larger
// peak replaces the stored one.
void SDLCALL ListenForPeak(void*, Uint8* stream, int length) {
  const auto* samples = reinterpret_cast<const Sint16*>(stream);
  int peak = 0;
  for (int i = 0; i < length / 2; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  if (peak > loudestSample.load()) loudestSample.store(peak);
}

}  // namespace

PeakListener::PeakListener() {
  // The shared peak is reset, so each listener measures only from its own start.
  loudestSample.store(0);
  Mix_SetPostMix(ListenForPeak, nullptr);
}

// Removing the hook with null ends the measurement; with only one post-mix hook, a second listener
// would replace the first.
PeakListener::~PeakListener() { Mix_SetPostMix(nullptr, nullptr); }

int PeakListener::Loudest() const { return loudestSample.load(); }

}  // namespace sdltest
