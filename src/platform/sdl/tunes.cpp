// MIDI tunes through one synthesiser that lives as long as the sound system:
// the soundfont is read once at start-up, so starting or stopping a tune
// costs a frame nothing but a short wait on one lock. The synthesiser renders
// inside the mixer's music hook on the audio thread, holding that lock, and
// every change to the player from the game's thread is made holding it too.
#include <fluidsynth.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/data_paths.h"
#include "platform/frame_gate.h"
#include "platform/platform.h"
#include "platform/sdl/file_checks.h"
#include "platform/sdl/sdl_internal.h"

namespace sdl_backend {
namespace {

// Debian's General MIDI soundfonts, best first; SDL_SOUNDFONTS names another.
constexpr const char* kSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

// The level the mixer's own MIDI player gave the synthesiser at full music
// volume; the effects were balanced against it.
constexpr float kGain = 1.2f;
// The player's music level as a share of that, 0..1.
double musicShare = 1.0;
// Enough voices that the tunes' densest moments steal none: at 64 the town
// tune's opening bars lost notes, at 96 and up its render is the same as at
// the synthesiser's default of 256.
constexpr int kPolyphony = 128;
// After the last note has died the reverb still rings this long.
constexpr int kTailSeconds = 2;

std::mutex synthLock;
fluid_settings_t* settings = nullptr;
fluid_synth_t* synth = nullptr;
fluid_player_t* player = nullptr;
bool paused = false;
int outputChannels = 2;
int tailFrames = 0;      // how long the reverb is given after the last voice
int tailFramesLeft = 0;  // of that, what is still to render
std::vector<Sint16> stereo;  // for an output that is not stereo

}  // namespace

const char* ChosenSoundFont() {
  const char* chosen = SDL_getenv("SDL_SOUNDFONTS");
  if (chosen != nullptr && *chosen != '\0') return chosen;
  for (const char* path : kSoundFonts) {
    if (SDL_RWops* file = SDL_RWFromFile(path, "rb")) {
      SDL_RWclose(file);
      return path;
    }
  }
  return nullptr;
}

namespace {

// Whether the tune has notes or an echo still to render. A stopped tune has
// none: it is cut at once, as when the whole synthesiser went with it.
bool Sounding() {
  if (player == nullptr) return false;
  if (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING) return true;
  return fluid_synth_get_active_voice_count(synth) > 0;
}

// The mixer's music hook: the stream arrives as silence and the effects are
// added on top afterwards. A synthesiser with nothing to play is not run.
void SDLCALL Render(void*, Uint8* stream, int length) {
  const std::lock_guard<std::mutex> hold(synthLock);
  if (synth == nullptr || player == nullptr || paused) return;
  const int frames = length / 2 / outputChannels;
  if (Sounding()) {
    tailFramesLeft = tailFrames;
  } else if (tailFramesLeft <= 0) {
    return;
  } else {
    tailFramesLeft -= frames;
  }
  auto* out = reinterpret_cast<Sint16*>(stream);
  if (outputChannels == 2) {
    fluid_synth_write_s16(synth, frames, out, 0, 2, out, 1, 2);
    return;
  }
  stereo.resize(static_cast<std::size_t>(frames) * 2);
  fluid_synth_write_s16(synth, frames, stereo.data(), 0, 2, stereo.data(), 1, 2);
  for (int i = 0; i < frames; ++i) {
    const int left = stereo[2 * static_cast<std::size_t>(i)];
    const int right = stereo[2 * static_cast<std::size_t>(i) + 1];
    Sint16* frame = out + static_cast<std::ptrdiff_t>(i) * outputChannels;
    if (outputChannels == 1) {
      frame[0] = static_cast<Sint16>((left + right) / 2);
    } else {
      frame[0] = static_cast<Sint16>(left);
      frame[1] = static_cast<Sint16>(right);
    }
  }
}

// SDL_SOUNDFONTS may name several files, separated by ';', as the mixer read
// it; each later one overrides the ones before. True if any loaded.
bool LoadSoundFonts(const char* list) {
  bool loaded = false;
  std::string path;
  for (const char* at = list;; ++at) {
    if (*at != ';' && *at != '\0') {
      path += *at;
      continue;
    }
    if (!path.empty() && fluid_synth_sfload(synth, path.c_str(), 1) != FLUID_FAILED) loaded = true;
    path.clear();
    if (*at == '\0') return loaded;
  }
}

void DropPlayer() {
  if (player == nullptr) return;
  fluid_player_stop(player);
  delete_fluid_player(player);
  player = nullptr;
  // Back to the state of a fresh synthesiser: nothing sounding, every
  // channel's program and controllers as at start, the reverb emptied.
  fluid_synth_system_reset(synth);
  tailFramesLeft = 0;
}

}  // namespace

void StartTunes() {
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (synth != nullptr || Mix_QuerySpec(&rate, &format, &channels) == 0) return;
  if (format != AUDIO_S16SYS || channels < 1) return;
  const char* font = ChosenSoundFont();
  if (font == nullptr) return;
  // The synthesiser reports to stderr by default; the game prints nothing.
  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, nullptr, nullptr);

  settings = new_fluid_settings();
  if (settings == nullptr) return;
  fluid_settings_setnum(settings, "synth.sample-rate", rate);
  fluid_settings_setint(settings, "synth.polyphony", kPolyphony);
  // Only the instruments a tune selects are read from the soundfont, when it
  // selects them; the rest of the file stays on disk.
  fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
  fluid_settings_setint(settings, "synth.lock-memory", 0);
  // The player's clock is the rendered samples, not a thread of its own.
  fluid_settings_setstr(settings, "player.timing-source", "sample");
  synth = new_fluid_synth(settings);
  if (synth == nullptr || !LoadSoundFonts(font)) {
    StopTunes();
    return;
  }
  fluid_synth_set_gain(synth, static_cast<float>(kGain * musicShare));
  outputChannels = channels;
  tailFrames = rate * kTailSeconds;
  paused = false;
  Mix_HookMusic(Render, nullptr);
}

void StopTunes() {
  Mix_HookMusic(nullptr, nullptr);  // returns once the hook is no longer running
  if (player != nullptr) {
    delete_fluid_player(player);
    player = nullptr;
  }
  if (synth != nullptr) delete_fluid_synth(synth);
  if (settings != nullptr) delete_fluid_settings(settings);
  synth = nullptr;
  settings = nullptr;
  stereo.clear();
  stereo.shrink_to_fit();
}

void PauseTunes(bool pause) {
  const std::lock_guard<std::mutex> hold(synthLock);
  paused = pause;
}

bool TunePaused() {
  const std::lock_guard<std::mutex> hold(synthLock);
  return synth != nullptr && paused;
}

bool TunePlaying() {
  if (synth == nullptr) return false;
  const std::lock_guard<std::mutex> hold(synthLock);
  return player != nullptr && fluid_player_get_status(player) == FLUID_PLAYER_PLAYING;
}

}  // namespace sdl_backend

using namespace sdl_backend;

void PlayTune(const char* path, TunePlay play) {
  // Frames run unseen and unheard (a replay skipping to its game) leave the
  // music as it is.
  if (!platform_common::FramesHeard()) return;
  StopTune();
  if (synth == nullptr || path == nullptr) return;
  // The player reads the whole file before the first note, so only a whole,
  // bounded file is handed on: a damaged one plays nothing.
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(DataPath(path), kMostTuneFileBytes, bytes) || !TuneFileFits(bytes.data(), bytes.size())) return;
  const std::lock_guard<std::mutex> hold(synthLock);
  player = new_fluid_player(synth);
  if (player != nullptr && (fluid_player_add_mem(player, bytes.data(), bytes.size()) != FLUID_OK ||
                            fluid_player_set_loop(player, play == TunePlay::kLoop ? -1 : 1) != FLUID_OK ||
                            fluid_player_play(player) != FLUID_OK)) {
    DropPlayer();
  }
}

void StopTune() {
  if (synth == nullptr || !platform_common::FramesHeard()) return;
  const std::lock_guard<std::mutex> hold(synthLock);
  DropPlayer();
}

namespace sdl_backend {

void SetTuneLevel(double share) {
  musicShare = share;
  if (synth == nullptr) return;
  const std::lock_guard<std::mutex> hold(synthLock);
  fluid_synth_set_gain(synth, static_cast<float>(kGain * musicShare));
}

}  // namespace sdl_backend
