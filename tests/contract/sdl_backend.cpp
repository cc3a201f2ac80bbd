// The SDL backend as the contract sees it, on SDL's offscreen video and dummy
// audio drivers: pixels read back from the renderer, voices and levels from
// the mixer's channels, keys through SDL's event queue.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "contract_cases.h"
#include "platform/sdl/sdl_internal.h"
#include "support/temp_dir.h"

namespace {

// Unless told otherwise, nothing flashes up on a desktop or sounds from its
// speakers while the cases run.
[[maybe_unused]] const bool kQuietDriversChosen = [] {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();

// Channels halted since the last look: a voice cut to start again. The mixer
// calls this on the halting thread.
std::set<int> cutChannels;
void SDLCALL NoteCut(int channel) { cutChannels.insert(channel); }

class SdlBackend : public contract::Backend {
 public:
  bool HasPixels() const override { return true; }
  bool LoadsFiles() const override { return true; }
  bool HasDevices() const override { return true; }
  bool HasMixer() const override { return sdl_backend::SoundIsOpen(); }

  void Open() override {
    SetWindowedMode(true);
    SetWindowCaption("Corvanet contract");
    if (InitPlatform() != 0) std::abort();
    SelectBackBuffer();
    ClearBackBuffer();
    Mix_ChannelFinished(NoteCut);
    playing_.clear();
    cutChannels.clear();
  }
  void Close() override {
    Mix_ChannelFinished(nullptr);
    ShutdownPlatform();
    // What the program sets outlives a shutdown; the next case starts afresh.
    SetSoundLevels({});
    SetFrameOutput(FrameOutput::kShown);
    ReleasePadBits();
    EndScriptedInput();
    SetDataFolder(nullptr);
  }
  std::string Scratch() override { return scratch_.path().string(); }

  contract::Rgb Pixel(int x, int y) override {
    sdl_backend::SettleDrawing();
    const SDL_Rect pixel{x, y, 1, 1};
    Uint32 value = 0;
    SDL_RenderReadPixels(sdl_backend::Renderer(), &pixel, SDL_PIXELFORMAT_ARGB8888, &value, sizeof value);
    return {static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
            static_cast<int>(value & 0xFF)};
  }
  std::vector<Drawn> DrawnPictures() override { return {}; }

  // A voice started is a channel of the sound that now plays and did not at
  // the last look, or that was cut and plays again.
  int VoiceJustStarted(SoundHandle sound) override {
    int started = contract::kNoVoice;
    std::vector<bool>& was = playing_[sound];
    for (int voice = 0;; ++voice) {
      const int channel = sdl_backend::EffectChannel(sound, voice);
      if (channel < 0) break;
      if (was.size() <= static_cast<std::size_t>(voice)) was.resize(static_cast<std::size_t>(voice) + 1);
      const bool now = Mix_Playing(channel) != 0;
      if (now && (!was[static_cast<std::size_t>(voice)] || cutChannels.count(channel) != 0)) started = voice;
      was[static_cast<std::size_t>(voice)] = now;
    }
    cutChannels.clear();
    return started;
  }
  int EffectLevel(SoundHandle sound) override {
    return Mix_Volume(sdl_backend::EffectChannel(sound, 0), -1);
  }

  void PressKey(contract::Key key, bool down) override {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = key == contract::Key::kZ      ? SDL_SCANCODE_Z
                                : key == contract::Key::kLeft ? SDL_SCANCODE_LEFT
                                                              : SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&event);
    // The backend learns of keys as it handles the window's messages.
    PumpMessages();
  }

 private:
  testsupport::TempDir scratch_;
  std::map<SoundHandle, std::vector<bool>> playing_;
};

}  // namespace

contract::Backend& BackendUnderTest() {
  static SdlBackend backend;
  return backend;
}
