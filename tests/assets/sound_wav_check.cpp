/*
 * Reads a generated WAV file back by walking its RIFF chunks one by one, checking each declared
 * size against the bytes actually present, and decodes the 16-bit samples. The other functions
 * measure those samples: length in seconds, peak and RMS levels in dB against a full scale of
 * 32768, the largest magnitude in a range, and a sign-change rate used as a rough pitch or
 * brightness.
 */
#include "sound_wav_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "support/files.h"

namespace soundcheck {
namespace {

// Builds the value from the last byte back to the first, so earlier bytes land lower: bytes 0x44
// 0xAC give 0xAC44 = 44100. The caller must keep at + count inside bytes.
unsigned Little(const std::string& bytes, std::size_t at, int count) {
  unsigned value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// The floor of 1e-9 turns silence into about −270 dB instead of the log of zero.
double Decibels(double level) { return 20.0 * std::log10(std::max(level, 1e-9) / 32768.0); }

}  // namespace

bool ParseWav(const std::string& bytes, Wav& wav, std::string& why) {
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    why = "no RIFF/WAVE header";
    return false;
  }
  // The RIFF size counts everything after the 4-byte "RIFF" tag and the size field itself.
  if (Little(bytes, 4, 4) != bytes.size() - 8) {
    why = "the RIFF size is not the file's size less 8";
    return false;
  }
  bool haveFormat = false;
  bool haveData = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const std::size_t size = Little(bytes, at + 4, 4);
    const std::size_t body = at + 8;
    // Checking against the bytes remaining, rather than adding body + size, keeps a huge declared
    // size from wrapping around.
    if (size > bytes.size() - body) {
      why = "chunk '" + id + "' runs past the end of the file";
      return false;
    }
    if (id == "fmt ") {
      if (size < 16) {
        why = "'fmt ' chunk too short";
        return false;
      }
      wav.format = Little(bytes, body, 2);
      wav.channels = Little(bytes, body + 2, 2);
      wav.rate = Little(bytes, body + 4, 4);
      wav.byteRate = Little(bytes, body + 8, 4);
      wav.blockAlign = Little(bytes, body + 12, 2);
      wav.bits = Little(bytes, body + 14, 2);
      haveFormat = true;
    } else if (id == "data") {
      // Samples can only be decoded once a 16-bit format is known, and an odd size would leave
      // half a sample.
      if (!haveFormat || wav.bits != 16 || size % 2 != 0) {
        why = "'data' before a 16-bit 'fmt ' chunk, or of an odd size";
        return false;
      }
      wav.samples.resize(size / 2);
      for (std::size_t i = 0; i < wav.samples.size(); ++i) {
        // The cast reads each unsigned pair as signed, so 0xFFFF becomes −1.
        wav.samples[i] = static_cast<std::int16_t>(Little(bytes, body + 2 * i, 2));
      }
      haveData = true;
    }
    // Chunks are padded to an even length, so an odd size skips one pad byte.
    at = body + size + size % 2;
  }
  // The walk must end exactly at the file's end. Fewer than 8 bytes left over count as trailing
  // bytes.
  if (at != bytes.size() || !haveData) {
    why = haveData ? "trailing bytes after the last chunk" : "no 'data' chunk";
    return false;
  }
  return true;
}

double Seconds(const Wav& wav) {
  // The max keeps an empty Wav, whose rate is 0, from dividing by zero; it then gives 0 seconds.
  return static_cast<double>(wav.samples.size()) / std::max(1u, wav.rate * wav.channels);
}

double PeakDbfs(const std::vector<std::int16_t>& samples) {
  return Decibels(LargestIn(samples, 0, samples.size()));
}

double RmsDbfs(const std::vector<std::int16_t>& samples) {
  double sum = 0.0;
  for (const std::int16_t sample : samples) sum += static_cast<double>(sample) * sample;
  // The max with 1 keeps an empty vector from dividing by zero, and its result falls to the
  // Decibels floor.
  return Decibels(std::sqrt(sum / static_cast<double>(std::max<std::size_t>(samples.size(), 1))));
}

int LargestIn(const std::vector<std::int16_t>& samples, std::size_t first, std::size_t last) {
  int largest = 0;
  // last is clamped to the vector's size. The int cast lets −32768 give 32768, and an empty range
  // gives 0.
  for (std::size_t i = first; i < std::min(last, samples.size()); ++i) {
    largest = std::max(largest, std::abs(static_cast<int>(samples[i])));
  }
  return largest;
}

double CrossingRate(const std::vector<std::int16_t>& samples, unsigned rate, double from,
                    double to) {
  // Times are truncated to sample indices, and zero counts as positive. Two crossings per period
  // mean halving the count per second gives the frequency: 1000 Hz over 0.5 s is 1000 crossings,
  // giving 1000. The divisor uses the requested span even when last is clamped.
  const auto first = static_cast<std::size_t>(from * rate);
  const auto last = std::min(samples.size(), static_cast<std::size_t>(to * rate));
  int crossings = 0;
  for (std::size_t i = first + 1; i < last; ++i) {
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
  }
  return crossings / (2.0 * (to - from));
}

}  // namespace soundcheck
