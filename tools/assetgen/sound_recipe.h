// Sound recipes: every sound effect of data/ is synthesised from a text file
// of assets/sounds/, NAME.sound giving data/NAME.wav (16-bit mono PCM at
// 44100 Hz). A recipe stacks a few layers, each one oscillator with its own
// start, length, pitch, volume and filters; the mix is faded in and out and
// scaled so that its loudest sample sits at the recipe's peak.
//
// One statement per line, words separated by spaces, '#' starts a comment.
// Times are seconds. A curve is either one value, held throughout, or
// breakpoints TIME:VALUE in rising time order, counted from the layer's start
// (two at the same time make a step); before the first and after the last
// breakpoint the curve holds still.
// Pitches are Hz or note names (A4 is 440 Hz; C5, F#3, Bb6).
//
// The sound, before the first layer:
//   length 0.5             the whole sound, 0 < length <= 5
//   peak -1.5              the loudest sample after scaling, dBFS, -3 to -1
//   fade 0.002 0.01        optional: fade-in and fade-out of the whole sound,
//                          0.001..0.1 each (raised cosine; 0.002 0.008 when
//                          not given), so it starts and ends at 0
// A layer, from its `layer` line to the next one:
//   layer 0.08 0.4         starts 0.08 s into the sound and lasts 0.4 s; it
//                          must end within the sound
//   wave square 0.25       sine | triangle | saw | square [duty, 0.05..0.95,
//                          0.5 when not given] | noise
//   pitch 0:E6 0.1:B6      the oscillator's pitch curve, 10..20000 Hz, gliding
//                          evenly in octaves; for noise, how often it draws a
//                          new random value (every sample when not given)
//   volume 0:0 0.01:1 0.4:0   level curve 0..1, straight lines between points
//   adsr 0.005 0.05 0.6 0.2   or: attack, decay, sustain level, release times
//   gain -6                the layer's level in dB, -60..12 (0 when not given)
//   vibrato 6 0.5 0.1      rate Hz, depth in semitones either way, optional
//                          delay before it starts
//   lowpass 0:8000 0.3:900    12 dB/octave filters with cutoff curves,
//   highpass 300              20..20000 Hz, gliding evenly in octaves
//   seed 7                 where the noise generator starts (noise only)
// Each statement at most once per layer. A layer without volume or adsr plays
// at a constant level; every layer gets a 1 ms ramp at each end, so layers
// never click in or out of the mix.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace assetgen::sound {

constexpr int kRate = 44100;

struct Breakpoint {
  double time;
  double value;
};
// Breakpoints in rising time order; a constant is one point at time 0.
using Curve = std::vector<Breakpoint>;

enum class Wave { kSine, kTriangle, kSaw, kSquare, kNoise };

struct Layer {
  double start = 0.0;
  double length = 0.0;
  Wave wave = Wave::kSine;
  double duty = 0.5;  // square only
  Curve pitch;        // Hz; empty only for noise drawn every sample
  Curve volume;       // 0..1; empty means a constant 1
  double gainDb = 0.0;
  double vibratoRate = 0.0;   // Hz; 0 means none
  double vibratoDepth = 0.0;  // semitones
  double vibratoDelay = 0.0;
  Curve lowpass;           // Hz; empty means none
  Curve highpass;          // Hz; empty means none
  std::uint32_t seed = 0;  // noise only; 0 means "from the layer's number"
};

struct Recipe {
  double length = 0.0;
  double peakDb = 0.0;
  double fadeIn = 0.002;
  double fadeOut = 0.008;
  std::vector<Layer> layers;
};

// Reads one recipe. `fileName` only names the file in messages: on a bad
// recipe returns false and sets `error` to one line "FILE:LINE: what".
bool ParseRecipe(std::string_view text, std::string_view fileName, Recipe& recipe,
                 std::string& error);

}  // namespace assetgen::sound
