// The desktop's picture of a frame, for the web tests to hold the page's
// canvas against: the real game over the SDL backend on SDL's software
// renderer and offscreen driver, run for N frames with no key, then the back
// buffer read back as raw RGBA bytes (640 x 480 x 4). STATE, a JSON object,
// sets fields after start-up as the simulator's --state does.
//
//   web-reference-frame SEED FRAMES OUT_FILE [STATE]     (run where ./data is)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/program.h"
#include "platform/sdl/sdl_internal.h"
#include "shell/run_frame.h"
#include "replay/state_json.h"

namespace {
GameState state;
AssetTable assets;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: web-reference-frame SEED FRAMES OUT_FILE [STATE]\n");
    return 2;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
  const long frames = std::strtol(argv[2], nullptr, 10);
  SetWindowedMode(true);
  SetWindowCaption(kWindowCaption);
  if (InitPlatform() != 0) return 1;
  StartUp(state, assets, seed);
  if (argc == 5) {
    StateFields fields;
    std::string error;
    if (!fields.Read(argv[4], error) || !ApplyState(fields, state, error)) {
      std::fprintf(stderr, "bad state: %s\n", error.c_str());
      return 2;
    }
  }
  if (PumpMessages() != 0) return 1;
  for (long i = 0; i < frames; ++i) {
    if (!RunFrame(state, assets)) return 1;
  }
  // After RunFrame the back buffer is the render target again and still
  // holds the frame just shown.
  std::vector<unsigned char> pixels(static_cast<std::size_t>(kScreenWidth) *
                                    kScreenHeight * 4);
  if (SDL_RenderReadPixels(sdl_backend::Renderer(), nullptr, SDL_PIXELFORMAT_ABGR8888, pixels.data(),
                           kScreenWidth * 4) != 0) {
    return 1;
  }
  ShutdownPlatform();
  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) return 1;
  const bool written = std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
