/*
 * Turns the sound operations' numbers into mixer levels and voice turns, and keeps one file-wide
 * copy of the player's levels, which KeepSoundLevels fills clamped and the readers return by
 * reference.
 */
#include "platform/sound_law.h"

#include <cmath>

namespace platform_common {
namespace {

// More voices than this for one effect would only be a mistake in the caller.
constexpr int kMostVoices = 16;
SoundLevels kept;

int ClampedLevel(int level) { return level < 0 ? 0 : level > 100 ? 100 : level; }

// Rounds to the nearest: full 64 at level 33 gives (2112 + 50) / 100 = 21.
int Share(int full, int level) { return (full * level + 50) / 100; }

}  // namespace

int MixerLevel(int volume) {
  if (volume <= 0) return 0;
  if (volume >= 255) return kFullMixerLevel;
  // Volume 128: log10(128 / 255) ≈ -0.2993, so -299 hundredths, gain 10^(-0.1495) ≈ 0.709, level
  // 91.
  const double hundredthsOfDb = std::trunc(1000.0 * std::log10(volume / 255.0));
  const double gain = std::pow(10.0, hundredthsOfDb / 2000.0);
  return static_cast<int>(std::lround(gain * kFullMixerLevel));
}

VoiceTurn MakeVoiceTurn(int voices) {
  return {voices < 1 ? 1 : voices > kMostVoices ? kMostVoices : voices, 0};
}

int TakeVoice(VoiceTurn& turn) {
  const int voice = turn.next;
  // With three voices the turns run 0, 1, 2, 0.
  turn.next = (turn.next + 1) % turn.voices;
  return voice;
}

const SoundLevels& KeepSoundLevels(const SoundLevels& wanted) {
  kept = {ClampedLevel(wanted.music), ClampedLevel(wanted.effects), wanted.mute};
  return kept;
}

const SoundLevels& KeptSoundLevels() { return kept; }

void ForgetSoundLevels() { kept = SoundLevels{}; }

int EffectsMixLevel(const SoundLevels& levels) {
  return levels.mute ? 0 : Share(kFullMixerLevel / 2, levels.effects);
}

double MusicShare(const SoundLevels& levels) { return levels.mute ? 0.0 : levels.music / 100.0; }

}  // namespace platform_common
