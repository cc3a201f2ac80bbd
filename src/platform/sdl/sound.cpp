// Sound effects on voices of their own; the tunes are in tunes.cpp. When the
// audio device cannot open, every call here does nothing.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/data_paths.h"
#include "platform/frame_gate.h"
#include "platform/program.h"
#include "platform/sdl/file_checks.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sound_law.h"

namespace sdl_backend {
namespace {

using platform_common::VoiceTurn;

struct Effect {
  Mix_Chunk* chunk;
  int firstChannel;  // the effect owns channels firstChannel .. firstChannel + voices - 1
  VoiceTurn turn;
};

static_assert(MIX_MAX_VOLUME == platform_common::kFullMixerLevel);

bool audioOpen = false;
std::vector<Effect> effects;
int channelsTaken = 0;

// The player's levels scale the whole of each side of the mix, so the game's
// own volumes for each effect keep their proportions.
void ApplyLevels(const SoundLevels& levels) {
  SetTuneLevel(platform_common::MusicShare(levels));
  if (!audioOpen) return;
  Mix_MasterVolume(platform_common::EffectsMixLevel(levels));
}

Effect* FindEffect(SoundHandle sound) {
  if (!audioOpen || sound < 0 || static_cast<std::size_t>(sound) >= effects.size()) return nullptr;
  return &effects[static_cast<std::size_t>(sound)];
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
  ApplyLevels(platform_common::KeptSoundLevels());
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
  if (effect == nullptr || voice < 0 || voice >= effect->turn.voices) return -1;
  return effect->firstChannel + voice;
}

}  // namespace sdl_backend

using namespace sdl_backend;

void SetSoundLevels(const SoundLevels& wanted) { ApplyLevels(platform_common::KeepSoundLevels(wanted)); }

SoundLevels GetSoundLevels() { return platform_common::KeptSoundLevels(); }

SoundHandle LoadEffectSound(const char* path, int voices) {
  if (!audioOpen || path == nullptr) return -1;
  const VoiceTurn turn = platform_common::MakeVoiceTurn(voices);
  // The mixer converts the whole sound to its own rate and format at once, so
  // a header naming a tiny rate or a long sound would cost memory in
  // proportion; it is checked first.
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(DataPath(path), kMostEffectFileBytes, bytes)) return -1;
  if (!EffectFileFits(bytes.data(), bytes.size())) return -1;
  Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
  if (chunk == nullptr) return -1;
  const int first = channelsTaken;
  if (Mix_AllocateChannels(first + turn.voices) < first + turn.voices) {
    Mix_FreeChunk(chunk);
    return -1;
  }
  channelsTaken = first + turn.voices;
  effects.push_back({chunk, first, turn});
  return static_cast<SoundHandle>(effects.size() - 1);
}

void SetEffectVolume(int volume, SoundHandle sound) {
  const Effect* effect = FindEffect(sound);
  if (effect == nullptr) return;
  const int level = platform_common::MixerLevel(volume);
  for (int voice = 0; voice < effect->turn.voices; ++voice) Mix_Volume(effect->firstChannel + voice, level);
}

void PlayEffect(SoundHandle sound) {
  if (!platform_common::FramesHeard()) return;
  Effect* effect = FindEffect(sound);
  if (effect == nullptr) return;
  const int channel = effect->firstChannel + platform_common::TakeVoice(effect->turn);
  Mix_HaltChannel(channel);
  Mix_PlayChannel(channel, effect->chunk, 0);
}
