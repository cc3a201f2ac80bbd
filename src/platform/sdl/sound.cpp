// Sound effects on voices of their own, and MIDI tunes through the mixer's
// synthesiser. When the audio device cannot open, every call here does nothing.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/data_paths.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

namespace sdl_backend {
namespace {

struct Effect {
  Mix_Chunk* chunk;
  int firstChannel;  // the effect owns channels firstChannel .. firstChannel + voices - 1
  int voices;
  int nextVoice;
};

// More voices than this for one effect would only be a mistake in the caller.
constexpr int kMostVoices = 16;

bool audioOpen = false;
std::vector<Effect> effects;
int channelsTaken = 0;
Mix_Music* tune = nullptr;
SoundLevels levels{100, 100, false};

// Effects pile up: a stage rise can start the same sting in four frames
// running over the chime and the tune, and in play fire, hits and coins
// overlap constantly. Half level on the effects' side of the mix keeps those
// sums from clipping, and puts them level with the tune.
constexpr int kFullEffects = MIX_MAX_VOLUME / 2;
constexpr int kFullMusic = MIX_MAX_VOLUME;

int Share(int full, int level) { return (full * level + 50) / 100; }

int Clamped(int level) { return level < 0 ? 0 : level > 100 ? 100 : level; }

// The player's levels scale the whole of each side of the mix, so the game's
// own volumes for each effect keep their proportions.
void ApplyLevels() {
  if (!audioOpen) return;
  Mix_MasterVolume(levels.mute ? 0 : Share(kFullEffects, levels.effects));
  Mix_VolumeMusic(levels.mute ? 0 : Share(kFullMusic, levels.music));
}

// Debian's General MIDI soundfonts, best first. The mixer's own default names
// a file Debian does not always ship, and its synthesiser plays nothing
// without one.
constexpr const char* kSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

bool FileExists(const char* path) {
  SDL_RWops* file = SDL_RWFromFile(path, "rb");
  if (file == nullptr) return false;
  SDL_RWclose(file);
  return true;
}

void ChooseSoundFonts() {
  const char* chosen = SDL_getenv("SDL_SOUNDFONTS");
  if (chosen == nullptr || *chosen == '\0') {
    chosen = nullptr;
    for (const char* path : kSoundFonts) {
      if (FileExists(path)) {
        chosen = path;
        break;
      }
    }
  }
  if (chosen != nullptr) Mix_SetSoundFonts(chosen);
}

Effect* FindEffect(SoundHandle sound) {
  if (!audioOpen || sound < 0 || static_cast<std::size_t>(sound) >= effects.size()) return nullptr;
  return &effects[static_cast<std::size_t>(sound)];
}

// The game's volume is an attenuation in hundredths of a decibel, truncated to
// whole hundredths as the game's tables expect; the mixer wants a linear level.
int MixerVolume(int volume) {
  if (volume <= 0) return 0;
  if (volume >= 255) return MIX_MAX_VOLUME;
  const double hundredthsOfDb = std::trunc(1000.0 * std::log10(volume / 255.0));
  const double gain = std::pow(10.0, hundredthsOfDb / 2000.0);
  return static_cast<int>(std::lround(gain * MIX_MAX_VOLUME));
}

}  // namespace

void StartSound() {
  if (audioOpen || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  audioOpen = true;
  // Every channel belongs to one effect's voices, so none are kept spare.
  Mix_AllocateChannels(0);
  channelsTaken = 0;
  ApplyLevels();
  Mix_Init(MIX_INIT_MID);
  ChooseSoundFonts();
}

void StopSound() {
  if (!audioOpen) return;
  StopTune();
  Mix_HaltChannel(-1);
  for (const Effect& effect : effects) Mix_FreeChunk(effect.chunk);
  effects.clear();
  channelsTaken = 0;
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioOpen = false;
}

bool SoundIsOpen() { return audioOpen; }

void PauseSound(bool paused) {
  if (!audioOpen) return;
  if (paused) {
    Mix_Pause(-1);
    Mix_PauseMusic();
  } else {
    Mix_Resume(-1);
    Mix_ResumeMusic();
  }
}

int EffectChannel(SoundHandle sound, int voice) {
  const Effect* effect = FindEffect(sound);
  if (effect == nullptr || voice < 0 || voice >= effect->voices) return -1;
  return effect->firstChannel + voice;
}

}  // namespace sdl_backend

using namespace sdl_backend;

void SetSoundLevels(const SoundLevels& wanted) {
  levels = {Clamped(wanted.music), Clamped(wanted.effects), wanted.mute};
  ApplyLevels();
}

SoundLevels GetSoundLevels() { return levels; }

SoundHandle LoadEffectSound(const char* path, int voices) {
  if (!audioOpen || path == nullptr) return -1;
  voices = voices < 1 ? 1 : voices > kMostVoices ? kMostVoices : voices;
  Mix_Chunk* chunk = Mix_LoadWAV(DataPath(path));
  if (chunk == nullptr) return -1;
  const int first = channelsTaken;
  if (Mix_AllocateChannels(first + voices) < first + voices) {
    Mix_FreeChunk(chunk);
    return -1;
  }
  channelsTaken = first + voices;
  effects.push_back({chunk, first, voices, 0});
  return static_cast<SoundHandle>(effects.size() - 1);
}

void SetEffectVolume(int volume, SoundHandle sound) {
  const Effect* effect = FindEffect(sound);
  if (effect == nullptr) return;
  const int level = MixerVolume(volume);
  for (int voice = 0; voice < effect->voices; ++voice) Mix_Volume(effect->firstChannel + voice, level);
}

void PlayEffect(SoundHandle sound) {
  Effect* effect = FindEffect(sound);
  if (effect == nullptr) return;
  const int channel = effect->firstChannel + effect->nextVoice;
  effect->nextVoice = (effect->nextVoice + 1) % effect->voices;
  Mix_HaltChannel(channel);
  Mix_PlayChannel(channel, effect->chunk, 0);
}

namespace {

std::uint32_t BigEndian(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

// Whether the file holds a whole standard MIDI file: the header chunk, as many
// track chunks as it announces, and no chunk running past the end. The
// synthesiser retries a truncated or garbled file for ever inside the audio
// thread, which freezes the game at its next call into the mixer, so only a
// whole file is handed on. Leaves the file where it started.
bool IsWholeMidiFile(SDL_RWops* file) {
  const Sint64 size = SDL_RWsize(file);
  unsigned char header[14];
  if (size < 14 || SDL_RWread(file, header, 1, sizeof header) != sizeof header) return false;
  if (std::memcmp(header, "MThd", 4) != 0 || BigEndian(header + 4, 4) != 6) return false;
  const std::uint32_t tracks = BigEndian(header + 10, 2);
  Sint64 at = 14;
  std::uint32_t found = 0;
  while (at < size) {
    unsigned char chunk[8];
    if (size - at < 8 || SDL_RWread(file, chunk, 1, sizeof chunk) != sizeof chunk) return false;
    const Sint64 length = BigEndian(chunk + 4, 4);
    at += 8;
    if (length > size - at) return false;
    if (std::memcmp(chunk, "MTrk", 4) == 0) ++found;
    at += length;
    if (SDL_RWseek(file, at, RW_SEEK_SET) != at) return false;
  }
  SDL_RWseek(file, 0, RW_SEEK_SET);
  return tracks >= 1 && found == tracks;
}

}  // namespace

void PlayTune(const char* path, TunePlay play) {
  if (!audioOpen) return;
  StopTune();
  if (path == nullptr) return;
  SDL_RWops* file = SDL_RWFromFile(DataPath(path), "rb");
  if (file == nullptr) return;
  if (!IsWholeMidiFile(file)) {
    SDL_RWclose(file);
    return;
  }
  // Read as MIDI whatever the bytes resemble: a tune is never anything else.
  tune = Mix_LoadMUSType_RW(file, MUS_MID, SDL_TRUE);
  if (tune == nullptr) return;
  if (Mix_PlayMusic(tune, play == TunePlay::Loop ? -1 : 1) != 0) {
    Mix_FreeMusic(tune);
    tune = nullptr;
  }
}

void StopTune() {
  if (tune == nullptr) return;
  Mix_HaltMusic();
  Mix_FreeMusic(tune);
  tune = nullptr;
}
