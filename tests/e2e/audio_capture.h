// The game's mixed sound as SDL's disk audio driver writes it: raw signed
// 16-bit little-endian stereo at 44100 frames a second, appended as the mixer
// produces it, so the length of the file tells how far the sound has got.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

class AudioCapture {
 public:
  static constexpr int kFramesPerSecond = 44100;
  static constexpr std::int64_t kBytesPerFrame = 4;  // two channels of 16 bits

  explicit AudioCapture(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }

  // Where the sound has got: the bytes written so far (whole frames only).
  std::int64_t Mark() const;
  // The mark `seconds` after `mark` (before it, for a negative count).
  static std::int64_t After(std::int64_t mark, double seconds);

  // Waits up to `limit` for the sound to reach `mark`; false if it did not.
  bool WaitFor(std::int64_t mark, std::chrono::milliseconds limit) const;

  struct Level {
    int peak = 0;                  // largest absolute sample
    double rms = 0.0;              // over the whole stretch
    double medianWindowRms = 0.0;  // of its 50 ms windows: the steady level, not the bursts
    double loudestWindowRms = 0.0;
  };
  // The level of the sound between two marks; all zero for an empty stretch.
  Level Measure(std::int64_t from, std::int64_t to) const;

  // Where `effect` (samples of one channel at the same rate) starts in the mix
  // between the two marks, and how it stands there.
  struct Match {
    std::int64_t onset = 0;    // the mark where its opening matches the mix best
    double correlation = 0.0;  // of its opening with the mix there: 1 alone, near 0 where it is not playing
    double gain = 0.0;         // the factor that best fits the whole effect to the mix there
  };
  Match Find(const std::vector<double>& effect, std::int64_t from, std::int64_t to) const;

  // How clearly `effect` sounds in the mix starting somewhere between the two
  // marks: Find's correlation. It falls as the tune and other effects grow
  // louder around it.
  double Presence(const std::vector<double>& effect, std::int64_t from, std::int64_t to) const {
    return Find(effect, from, to).correlation;
  }

 private:
  // Both channels averaged, from `from` for `frames` frames (fewer if the
  // file is shorter).
  std::vector<double> Mono(std::int64_t from, std::int64_t frames) const;

  std::string path_;
};

// The samples of a mono 16-bit WAV file at 44100 Hz (the game's effects), or
// none.
std::vector<double> ReadEffect(const std::string& path);

}  // namespace e2e
