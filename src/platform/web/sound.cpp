// Sound effects on voices of their own, and tunes, through Web Audio
// (web_library.js). Browsers have no MIDI synthesiser, so PlayTune plays the
// recording the asset generator made of the MIDI file (data/NAME.ogg, the
// file the desktop plays too), fetched from beside the page. Without Web
// Audio every call here does nothing but keep the player's levels.
#include "platform/frame_gate.h"
#include "platform/program.h"
#include "platform/sound_law.h"
#include "platform/web/web_internal.h"

extern "C" {
int corvanet_audio_start();
void corvanet_audio_stop();
int corvanet_audio_load_effect(const char* path, int voices);
void corvanet_audio_set_volume(int sound, double gain);
void corvanet_audio_play_effect(int sound, int voice);
void corvanet_audio_play_tune(const char* path, int loop);
void corvanet_audio_stop_tune();
void corvanet_audio_set_levels(double effects, double music);
}

namespace web_backend {
namespace {

using platform_common::kFullMixerLevel;
using platform_common::VoiceTurn;

constexpr int kMostEffects = 64;

bool audioOpen = false;
VoiceTurn effects[kMostEffects];
int effectCount = 0;

VoiceTurn* FindEffect(SoundHandle sound) {
  if (!audioOpen || sound < 0 || sound >= effectCount) return nullptr;
  return &effects[sound];
}

// The player's levels on the two sides of the mix, as the desktop's mixer
// has them.
void ApplyLevels(const SoundLevels& levels) {
  if (!audioOpen) return;
  corvanet_audio_set_levels(platform_common::EffectsMixLevel(levels) / double{kFullMixerLevel},
                            platform_common::MusicShare(levels));
}

}  // namespace

void StartSound() {
  if (!platform_common::FramesHeard() || audioOpen) return;
  audioOpen = corvanet_audio_start() != 0;
  effectCount = 0;
  ApplyLevels(platform_common::KeptSoundLevels());
}

void StopSound() {
  if (!audioOpen) return;
  corvanet_audio_stop();
  effectCount = 0;
  audioOpen = false;
}


}  // namespace web_backend

using namespace web_backend;

SoundHandle LoadEffectSound(const char* path, int voices) {
  if (!audioOpen || path == nullptr || effectCount == kMostEffects) return -1;
  const VoiceTurn turn = platform_common::MakeVoiceTurn(voices);
  char resolved[512];
  PackagePath(path, resolved, sizeof resolved);
  const int sound = corvanet_audio_load_effect(resolved, turn.voices);
  if (sound < 0) return -1;
  // The JS side numbers effects in load order, as this table does.
  effects[effectCount++] = turn;
  return sound;
}

void SetEffectVolume(int volume, SoundHandle sound) {
  if (FindEffect(sound) == nullptr) return;
  corvanet_audio_set_volume(sound, platform_common::MixerLevel(volume) / double{kFullMixerLevel});
}

void PlayEffect(SoundHandle sound) {
  if (!platform_common::FramesHeard()) return;
  VoiceTurn* turn = FindEffect(sound);
  if (turn == nullptr) return;
  corvanet_audio_play_effect(sound, platform_common::TakeVoice(*turn));
}

void PlayTune(const char* path, TunePlay play) {
  if (!audioOpen || !platform_common::FramesHeard()) return;
  StopTune();
  if (path == nullptr) return;
  char resolved[512];
  PackagePath(path, resolved, sizeof resolved);
  corvanet_audio_play_tune(resolved, play == TunePlay::kLoop ? 1 : 0);
}

void StopTune() {
  if (audioOpen && platform_common::FramesHeard()) corvanet_audio_stop_tune();
}

void SetSoundLevels(const SoundLevels& levels) { ApplyLevels(platform_common::KeepSoundLevels(levels)); }

SoundLevels GetSoundLevels() { return platform_common::KeptSoundLevels(); }
