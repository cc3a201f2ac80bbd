// Sound effects on voices of their own, and tunes, through Web Audio
// (web_library.js). Browsers have no MIDI synthesiser, so each tune was
// rendered at build time from its MIDI file with the desktop's soundfont
// (tools/web/render_tunes.mjs); PlayTune plays that recording under the MIDI
// file's name. Without Web Audio every call here does nothing.
#include <cmath>

#include "platform/platform.h"
#include "platform/web/web_internal.h"

extern "C" {
int corvanet_audio_start();
void corvanet_audio_stop();
int corvanet_audio_load_effect(const char* path, int voices);
void corvanet_audio_set_volume(int sound, double gain);
void corvanet_audio_play_effect(int sound, int voice);
void corvanet_audio_play_tune(const char* path, int loop);
void corvanet_audio_stop_tune();
}

namespace web_backend {
namespace {

struct Effect {
  int voices;
  int nextVoice;
};

constexpr int kMostVoices = 16;
constexpr int kMostEffects = 64;

bool soundOn = true;
bool audioOpen = false;
Effect effects[kMostEffects];
int effectCount = 0;

Effect* FindEffect(SoundHandle sound) {
  if (!audioOpen || sound < 0 || sound >= effectCount) return nullptr;
  return &effects[sound];
}

// The desktop's volume law, step for step: an attenuation in whole hundredths
// of a decibel, then the mixer's linear level out of 128.
double Gain(int volume) {
  if (volume <= 0) return 0.0;
  if (volume >= 255) return 1.0;
  const double hundredthsOfDb = std::trunc(1000.0 * std::log10(volume / 255.0));
  const double level = std::lround(std::pow(10.0, hundredthsOfDb / 2000.0) * 128);
  return level / 128.0;
}

}  // namespace

void StartSound() {
  if (!soundOn || audioOpen) return;
  audioOpen = corvanet_audio_start() != 0;
  effectCount = 0;
}

void StopSound() {
  if (!audioOpen) return;
  corvanet_audio_stop();
  effectCount = 0;
  audioOpen = false;
}

void SetSoundOn(bool on) { soundOn = on; }

}  // namespace web_backend

using namespace web_backend;

SoundHandle LoadEffectSound(const char* path, int voices) {
  if (!audioOpen || path == nullptr || effectCount == kMostEffects) return -1;
  voices = voices < 1 ? 1 : voices > kMostVoices ? kMostVoices : voices;
  char resolved[512];
  PackagePath(path, resolved, sizeof resolved);
  const int sound = corvanet_audio_load_effect(resolved, voices);
  if (sound < 0) return -1;
  // The JS side numbers effects in load order, as this table does.
  effects[effectCount++] = {voices, 0};
  return sound;
}

void SetEffectVolume(int volume, SoundHandle sound) {
  if (FindEffect(sound) == nullptr) return;
  corvanet_audio_set_volume(sound, Gain(volume));
}

void PlayEffect(SoundHandle sound) {
  if (!FramesHeard()) return;
  Effect* effect = FindEffect(sound);
  if (effect == nullptr) return;
  const int voice = effect->nextVoice;
  effect->nextVoice = (effect->nextVoice + 1) % effect->voices;
  corvanet_audio_play_effect(sound, voice);
}

void PlayTune(const char* path, TunePlay play) {
  if (!audioOpen || !FramesHeard()) return;
  StopTune();
  if (path == nullptr) return;
  char resolved[512];
  PackagePath(path, resolved, sizeof resolved);
  corvanet_audio_play_tune(resolved, play == TunePlay::Loop ? 1 : 0);
}

void StopTune() {
  if (audioOpen && FramesHeard()) corvanet_audio_stop_tune();
}
