// Reading WAV files back and measuring them, for the tests of the sound
// generator. The reader walks the RIFF chunks itself rather than trusting a
// fixed header layout, so it also catches a writer that gets a size wrong.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundcheck {

struct Wav {
  unsigned format = 0;  // 1: integer PCM
  unsigned channels = 0;
  unsigned rate = 0;
  unsigned byteRate = 0;
  unsigned blockAlign = 0;
  unsigned bits = 0;
  std::vector<std::int16_t> samples;  // 16-bit files only
};

// False with the reason when `bytes` is not a well-formed RIFF/WAVE file
// with a "fmt " and a "data" chunk.
bool ParseWav(const std::string& bytes, Wav& wav, std::string& why);

double Seconds(const Wav& wav);

// Levels in dB relative to a full-scale 16-bit sample (32768).
double PeakDbfs(const std::vector<std::int16_t>& samples);
double RmsDbfs(const std::vector<std::int16_t>& samples);

// The largest magnitude among samples [first, last).
int LargestIn(const std::vector<std::int16_t>& samples, std::size_t first, std::size_t last);

// How often the signal changes sign between two times, as a frequency: a
// pure tone gives its pitch, and for any sound it rises with brightness.
double CrossingRate(const std::vector<std::int16_t>& samples, unsigned rate, double from,
                    double to);

}  // namespace soundcheck
