// How the sound operations' numbers become what a mixer plays, kept once for
// every backend that sounds: the volume law, voices in turn, and the
// player's levels.
#pragma once

#include "platform/program.h"

namespace platform_common {

// A mixer's full linear level: the desktop mixer's, and the unit the page's
// gains are counted in, so that both round alike.
constexpr int kFullMixerLevel = 128;

// SetEffectVolume's law: 0..255 as an attenuation in whole hundredths of a
// decibel (1000 x log10(v / 255), truncated towards zero), then a linear level
// 0..kFullMixerLevel, rounded; 0 or less is silence, 255 or more full.
int MixerLevel(int volume);

// An effect's voices and the one PlayEffect starts next.
struct VoiceTurn {
  int voices;
  int next;
};
// LoadEffectSound's voice count: 1..16, the nearer end for any other.
VoiceTurn MakeVoiceTurn(int voices);
// The voice to start now; the next call gives the one after it, round again
// after the last.
int TakeVoice(VoiceTurn& turn);

// The player's levels as SetSoundLevels keeps them: each level 0..100, the
// nearer end for any other. Each backend's SetSoundLevels and GetSoundLevels
// forward here.
const SoundLevels& KeepSoundLevels(const SoundLevels& wanted);
const SoundLevels& KeptSoundLevels();
// Back to the game's own levels, as a fresh process starts.
void ForgetSoundLevels();
// Effects pile up: a stage rise can start the same sting in four frames
// running over the chime and the tune, and in play fire, hits and coins
// overlap constantly. Half level on the effects' side of the mix keeps those
// sums from clipping, and puts them level with the tune. The player's level
// scales that whole side, so each effect keeps its proportion to the others:
// 0..kFullMixerLevel / 2.
int EffectsMixLevel(const SoundLevels& levels);
// The tunes' gain, 0..1 of their own.
double MusicShare(const SoundLevels& levels);

}  // namespace platform_common
