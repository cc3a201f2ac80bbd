#include "assetgen/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "assetgen/sound_math.h"

namespace assetgen::sound {
namespace {

constexpr double kRateHz = kRate;
// Every layer fades in and out over this long, so none clicks into the mix.
constexpr double kLayerRamp = 0.001;
// Pitches and cutoffs are held below this, safely under Nyquist (22050 Hz),
// where the oscillators' smoothing and the filters' tuning stop working.
constexpr double kHighestFrequency = 20000.0;

std::size_t SampleCount(double seconds) {
  return static_cast<std::size_t>(std::llround(seconds * kRateHz));
}

// A curve read at rising times, gliding in straight lines or evenly in octaves.
class CurveReader {
 public:
  CurveReader(const Curve& curve, bool octaves) : curve_(curve), octaves_(octaves) {}

  double At(double time) {
    while (next_ < curve_.size() && curve_[next_].time <= time) {
      ++next_;
      if (octaves_ && next_ < curve_.size()) {
        octavesAcross_ = Log2(curve_[next_].value / curve_[next_ - 1].value);
      }
    }
    if (next_ == 0) return curve_.front().value;
    if (next_ == curve_.size()) return curve_.back().value;
    const Breakpoint& from = curve_[next_ - 1];
    const Breakpoint& to = curve_[next_];
    const double along = (time - from.time) / (to.time - from.time);
    if (octaves_) return from.value * Exp2(along * octavesAcross_);
    return from.value + along * (to.value - from.value);
  }

 private:
  const Curve& curve_;
  bool octaves_;
  std::size_t next_ = 0;  // the first breakpoint still ahead
  double octavesAcross_ = 0.0;
};

// A xorshift generator of our own, so that noise never depends on a library.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) {
    // Scramble the seed so that neighbouring seeds start far apart.
    std::uint32_t x = seed * 0x9E3779B9u + 0x6A09E667u;
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    state_ = x == 0 ? 1u : x;
  }

  // Uniform in [-1, 1).
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
  }

 private:
  std::uint32_t state_;
};

// A two-pole Butterworth filter that keeps its shape while the cutoff moves
// (the trapezoidal state-variable form), stable up to Nyquist.
class Filter {
 public:
  explicit Filter(bool highPass) : highPass_(highPass) {}

  double Run(double in, double cutoff) {
    constexpr double kDamping = 1.4142135623730951;  // 1 / Q
    const double turns = std::min(cutoff, kHighestFrequency) / (2.0 * kRateHz);
    const double g = SineOfTurns(turns) / SineOfTurns(turns + 0.25);  // tan(pi fc / fs)
    const double a1 = 1.0 / (1.0 + g * (g + kDamping));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = in - ic2_;
    const double band = a1 * ic1_ + a2 * v3;
    const double low = ic2_ + a2 * ic1_ + a3 * v3;
    ic1_ = 2.0 * band - ic1_;
    ic2_ = 2.0 * low - ic2_;
    return highPass_ ? in - kDamping * band - low : low;
  }

 private:
  bool highPass_;
  double ic1_ = 0.0;
  double ic2_ = 0.0;
};

// Smooths the jump a saw or square makes when its phase wraps, which would
// otherwise fold harmonics above Nyquist back down as harsh inharmonic tones.
double PolyBlep(double phase, double step) {
  if (phase < step) {
    const double t = phase / step;
    return t + t - t * t - 1.0;
  }
  if (phase > 1.0 - step) {
    const double t = (phase - 1.0) / step;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// Rises from 0 to 1 over `steps` samples along half a cosine.
double RaisedCosine(std::size_t index, std::size_t steps) {
  if (index >= steps) return 1.0;
  const double along = static_cast<double>(index) / static_cast<double>(steps);
  return 0.5 - 0.5 * SineOfTurns(along * 0.5 + 0.25);
}

class Oscillator {
 public:
  explicit Oscillator(const Layer& layer)
      : wave_(layer.wave), duty_(layer.duty), noise_(layer.seed) {
    // A saw starts halfway up its ramp, at 0 like the sine and the triangle;
    // the layer's opening ramp softens the square's first edge.
    if (wave_ == Wave::kSaw) phase_ = 0.5;
    held_ = noise_.Next();
  }

  // The next sample at `frequency` Hz; below 0 for noise drawn every sample.
  double Next(double frequency) {
    if (wave_ == Wave::kNoise && frequency <= 0.0) return noise_.Next();
    const double step = std::min(frequency, kHighestFrequency) / kRateHz;
    const double p = phase_;
    double value = 0.0;
    switch (wave_) {
      case Wave::kSine:
        value = SineOfTurns(p);
        break;
      case Wave::kTriangle:
        value = p < 0.25 ? 4.0 * p : p < 0.75 ? 2.0 - 4.0 * p : 4.0 * p - 4.0;
        break;
      case Wave::kSaw:
        value = 2.0 * p - 1.0 - PolyBlep(p, step);
        break;
      case Wave::kSquare: {
        double fallen = p - duty_;
        if (fallen < 0.0) fallen += 1.0;
        // Less the average, so that a narrow pulse is centred on 0.
        value = (p < duty_ ? 1.0 : -1.0) + PolyBlep(p, step) - PolyBlep(fallen, step) -
                (2.0 * duty_ - 1.0);
        break;
      }
      case Wave::kNoise:
        value = held_;
        break;
    }
    phase_ += step;
    if (phase_ >= 1.0) {
      phase_ -= 1.0;
      if (wave_ == Wave::kNoise) held_ = noise_.Next();
    }
    return value;
  }

 private:
  Wave wave_;
  double duty_;
  Noise noise_;
  double phase_ = 0.0;
  double held_ = 0.0;
};

void MixLayer(const Layer& layer, std::vector<double>& mix) {
  const std::size_t first = SampleCount(layer.start);
  if (first >= mix.size()) return;
  const std::size_t count = std::min(SampleCount(layer.length), mix.size() - first);
  const std::size_t ramp = std::min(SampleCount(kLayerRamp), count / 2);

  Oscillator oscillator(layer);
  CurveReader pitch(layer.pitch, true);
  CurveReader volume(layer.volume, false);
  CurveReader lowCutoff(layer.lowpass, true);
  CurveReader highCutoff(layer.highpass, true);
  Filter lowPass(false);
  Filter highPass(true);
  const double gain = DecibelsToGain(layer.gainDb);

  for (std::size_t i = 0; i < count; ++i) {
    const double time = static_cast<double>(i) / kRateHz;
    double frequency = layer.pitch.empty() ? -1.0 : pitch.At(time);
    if (layer.vibratoRate > 0.0 && time >= layer.vibratoDelay && frequency > 0.0) {
      const double swing = SineOfTurns(layer.vibratoRate * (time - layer.vibratoDelay));
      frequency *= Exp2(layer.vibratoDepth * swing / 12.0);
    }
    double value = oscillator.Next(frequency);
    if (!layer.lowpass.empty()) value = lowPass.Run(value, lowCutoff.At(time));
    if (!layer.highpass.empty()) value = highPass.Run(value, highCutoff.At(time));
    // The level comes after the filters, so a filter's ringing cannot
    // outlast the layer's closing ramp.
    double level = gain * RaisedCosine(i, ramp) * RaisedCosine(count - 1 - i, ramp);
    if (!layer.volume.empty()) level *= volume.At(time);
    mix[first + i] += value * level;
  }
}

}  // namespace

std::vector<std::int16_t> Synthesise(const Recipe& recipe) {
  std::vector<double> mix(std::max<std::size_t>(SampleCount(recipe.length), 1), 0.0);
  for (const Layer& layer : recipe.layers) MixLayer(layer, mix);

  const std::size_t fadeIn = std::min(SampleCount(recipe.fadeIn), mix.size() - 1);
  const std::size_t fadeOut = std::min(SampleCount(recipe.fadeOut), mix.size() - 1);
  double loudest = 0.0;
  for (std::size_t i = 0; i < mix.size(); ++i) {
    // Counted so that the very first and last samples get a factor of 0.
    mix[i] *= RaisedCosine(i, fadeIn) * RaisedCosine(mix.size() - 1 - i, fadeOut);
    loudest = std::max(loudest, std::fabs(mix[i]));
  }

  std::vector<std::int16_t> samples(mix.size(), 0);
  if (loudest == 0.0) return samples;
  const double scale = 32767.0 * DecibelsToGain(recipe.peakDb) / loudest;
  for (std::size_t i = 0; i < mix.size(); ++i) {
    const long sample = std::lround(mix[i] * scale);
    samples[i] = static_cast<std::int16_t>(std::clamp(sample, -32767L, 32767L));
  }
  return samples;
}

}  // namespace assetgen::sound
