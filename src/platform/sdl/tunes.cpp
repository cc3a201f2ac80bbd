// Tunes: each MIDI file in the data folder has a recording beside it
// (NAME.ogg, made by the asset generator with the soundfont the synthesiser
// uses), which the mixer streams from the disk; decoding it costs a fraction
// of synthesising the music. A MIDI file that no longer matches the stamp its
// recording carries (a player's own tune) is played by the synthesiser, started
// the first time it is needed and then kept as long as the sound system: the
// soundfont is read once, so starting or stopping a tune costs a frame nothing
// but a short wait on one lock. The synthesiser renders inside the mixer's
// music hook on the audio thread, holding that lock, and every change to its
// player from the game's thread is made holding it too.
#include <fluidsynth.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/data_paths.h"
#include "platform/frame_gate.h"
#include "platform/platform.h"
#include "platform/sdl/file_checks.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/tune_stamp.h"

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
bool synthFailed = false;    // no soundfont or no usable output: not tried again
Mix_Music* recording = nullptr;  // the recording the mixer is streaming, if any
// The recordings carry their comments at the front: the identification
// header, then the comment header, within the first few kilobytes.
constexpr std::size_t kRecordingHeadBytes = 8192;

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

namespace {

// Whether the recording at `oggPath` was made from exactly these MIDI bytes:
// its comment header names their stamp.
bool RecordingMatches(const char* oggPath, const std::vector<std::uint8_t>& midi) {
  SDL_RWops* file = SDL_RWFromFile(oggPath, "rb");
  if (file == nullptr) return false;
  std::vector<char> head(kRecordingHeadBytes);
  const std::size_t got = SDL_RWread(file, head.data(), 1, head.size());
  SDL_RWclose(file);
  char wanted[sizeof platform_common::kTuneStampTag + platform_common::kTuneStampDigits + 1];
  char stamp[platform_common::kTuneStampDigits + 1];
  platform_common::TuneStampText(platform_common::TuneStamp(midi.data(), midi.size()), stamp);
  SDL_snprintf(wanted, sizeof wanted, "%s=%s", platform_common::kTuneStampTag, stamp);
  // A comment is its length, four bytes little-endian, then its text.
  const std::size_t length = std::strlen(wanted);
  for (std::size_t at = 4; at + length <= got; ++at) {
    if (std::memcmp(head.data() + at, wanted, length) != 0) continue;
    const auto* size = reinterpret_cast<const unsigned char*>(head.data() + at - 4);
    if (size[0] == length && size[1] == 0 && size[2] == 0 && size[3] == 0) return true;
  }
  return false;
}

void DropRecording() {
  if (recording == nullptr) return;
  Mix_HaltMusic();
  Mix_FreeMusic(recording);
  recording = nullptr;
}

}  // namespace

void StartTunes() {
  synthFailed = false;
  paused = false;
}

// The synthesiser, for a MIDI file without its recording; true when it runs.
bool StartSynth() {
  if (synth != nullptr) return true;
  if (synthFailed) return false;
  synthFailed = true;
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&rate, &format, &channels) == 0) return false;
  if (format != AUDIO_S16SYS || channels < 1) return false;
  const char* font = ChosenSoundFont();
  if (font == nullptr) return false;
  // The synthesiser reports to stderr by default; the game prints nothing.
  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, nullptr, nullptr);

  settings = new_fluid_settings();
  if (settings == nullptr) return false;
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
    synthFailed = true;
    return false;
  }
  fluid_synth_set_gain(synth, static_cast<float>(kGain * musicShare));
  outputChannels = channels;
  tailFrames = rate * kTailSeconds;
  synthFailed = false;
  return true;
}

void StopTunes() {
  DropRecording();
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
  if (pause) {
    Mix_PauseMusic();
  } else {
    Mix_ResumeMusic();
  }
  const std::lock_guard<std::mutex> hold(synthLock);
  paused = pause;
}

bool TunePaused() {
  if (recording != nullptr) return Mix_PausedMusic() != 0;
  const std::lock_guard<std::mutex> hold(synthLock);
  return synth != nullptr && paused;
}

bool TunePlaying() {
  if (recording != nullptr) return Mix_PlayingMusic() != 0;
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
  if (path == nullptr || !SoundIsOpen()) return;
  // The MIDI file decides what is played: only a whole, bounded one is
  // played at all (the synthesiser reads it whole before the first note, and
  // would retry a damaged one for ever), and its recording only while the
  // recording was made from it.
  const std::string midiPath = DataPath(path);
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(midiPath.c_str(), kMostTuneFileBytes, bytes) || !TuneFileFits(bytes.data(), bytes.size())) return;
  const std::size_t dot = midiPath.find_last_of('.');
  const std::string oggPath =
      (dot == std::string::npos || midiPath.find('/', dot) != std::string::npos ? midiPath : midiPath.substr(0, dot)) +
      ".ogg";
  if (RecordingMatches(oggPath.c_str(), bytes)) {
    recording = Mix_LoadMUS(oggPath.c_str());
    // The recording carries its loop points: a looped tune comes round to
    // its second pass, where the first pass's echoes lie over its start.
    if (recording != nullptr && Mix_PlayMusic(recording, play == TunePlay::kLoop ? -1 : 1) == 0) return;
    DropRecording();
  }
  if (!StartSynth()) return;
  Mix_HookMusic(Render, nullptr);
  const std::lock_guard<std::mutex> hold(synthLock);
  player = new_fluid_player(synth);
  if (player != nullptr && (fluid_player_add_mem(player, bytes.data(), bytes.size()) != FLUID_OK ||
                            fluid_player_set_loop(player, play == TunePlay::kLoop ? -1 : 1) != FLUID_OK ||
                            fluid_player_play(player) != FLUID_OK)) {
    DropPlayer();
  }
}

void StopTune() {
  if (!platform_common::FramesHeard()) return;
  DropRecording();
  if (synth == nullptr) return;
  {
    const std::lock_guard<std::mutex> hold(synthLock);
    DropPlayer();
  }
  // The mixer's own music player back in place for the next recording.
  Mix_HookMusic(nullptr, nullptr);
}

namespace sdl_backend {

void SetTuneLevel(double share) {
  musicShare = share;
  if (SoundIsOpen()) Mix_VolumeMusic(static_cast<int>(std::lround(share * MIX_MAX_VOLUME)));
  if (synth == nullptr) return;
  const std::lock_guard<std::mutex> hold(synthLock);
  fluid_synth_set_gain(synth, static_cast<float>(kGain * musicShare));
}

}  // namespace sdl_backend
