// Sound effects on voices of their own; the tunes are in tunes.cpp. When the
// audio device cannot open, every call here does nothing.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/data_paths.h"
#include "platform/platform.h"
#include "platform/sdl/file_checks.h"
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
SoundLevels levels{100, 100, false};

// Effects pile up: a stage rise can start the same sting in four frames
// running over the chime and the tune, and in play fire, hits and coins
// overlap constantly. Half level on the effects' side of the mix keeps those
// sums from clipping, and puts them level with the tune.
constexpr int kFullEffects = MIX_MAX_VOLUME / 2;

int Share(int full, int level) { return (full * level + 50) / 100; }

int Clamped(int level) { return level < 0 ? 0 : level > 100 ? 100 : level; }

// The player's levels scale the whole of each side of the mix, so the game's
// own volumes for each effect keep their proportions.
void ApplyLevels() {
  SetTuneLevel(levels.mute ? 0.0 : levels.music / 100.0);
  if (!audioOpen) return;
  Mix_MasterVolume(levels.mute ? 0 : Share(kFullEffects, levels.effects));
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
  StartTunes();
  ApplyLevels();
}

void StopSound() {
  if (!audioOpen) return;
  StopTunes();
  Mix_HaltChannel(-1);
  for (const Effect& effect : effects) Mix_FreeChunk(effect.chunk);
  effects.clear();
  channelsTaken = 0;
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioOpen = false;
}

bool SoundIsOpen() { return audioOpen; }

void PauseSound(bool paused) {
  if (!audioOpen) return;
  if (paused) {
    Mix_Pause(-1);
  } else {
    Mix_Resume(-1);
  }
  PauseTunes(paused);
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
  // The mixer converts the whole sound to its own rate and format at once, so
  // a header naming a tiny rate or a long sound would cost memory in
  // proportion; it is checked first.
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(DataPath(path), kMostEffectFileBytes, bytes)) return -1;
  if (!EffectFileFits(bytes.data(), bytes.size())) return -1;
  Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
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
  if (!FramesHeard()) return;
  Effect* effect = FindEffect(sound);
  if (effect == nullptr) return;
  const int channel = effect->firstChannel + effect->nextVoice;
  effect->nextVoice = (effect->nextVoice + 1) % effect->voices;
  Mix_HaltChannel(channel);
  Mix_PlayChannel(channel, effect->chunk, 0);
}
