/*
 * Reads back the game's mixed sound, which SDL's disk driver appends to a file, treating byte
 * offsets into that file as marks in time. Mark and After turn the file's length and a number of
 * seconds into such offsets, and WaitFor polls Mark until the mixer has written far enough.
 * Measure then reads the stretch between two marks for its levels. Find lays a mono WAV, as
 * ReadEffect loads it, against the mix averaged to mono by Mono, to find where the effect starts
 * and at what gain.
 */
#include "e2e/audio_capture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace e2e {

// A missing or unreadable file counts as nothing written yet; the size is rounded down to whole
// frames, so 10 bytes give 8.
std::int64_t AudioCapture::Mark() const {
  std::error_code error;
  const auto size = std::filesystem::file_size(path_, error);
  if (error) return 0;
  return static_cast<std::int64_t>(size) / kBytesPerFrame * kBytesPerFrame;
}

// Seconds become whole frames before bytes: 0.5 s gives 22050 frames, 88200 bytes; truncation is
// toward zero, also for negative counts.
std::int64_t AudioCapture::After(std::int64_t mark, double seconds) {
  return mark + static_cast<std::int64_t>(seconds * kFramesPerSecond) * kBytesPerFrame;
}

// Polls every 20 ms; the deadline is only checked while the mark is unreached, so a mark already
// reached returns true even with a zero limit.
bool AudioCapture::WaitFor(std::int64_t mark, std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (Mark() < mark) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

AudioCapture::Level AudioCapture::Measure(std::int64_t from, std::int64_t to) const {
  Level level;
  if (to <= from) return level;
  std::ifstream in(path_, std::ios::binary);
  in.seekg(from);
  std::vector<char> bytes(static_cast<std::size_t>(to - from));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the stretch yields fewer bytes; samples are counted with left and right
  // interleaved, not as frames.
  const std::size_t samples = static_cast<std::size_t>(in.gcount()) / 2;
  if (samples == 0) return level;

  // 50 ms of both channels.
  constexpr std::size_t kWindow = kFramesPerSecond / 20 * 2;
  std::vector<double> windows;
  double total = 0.0, window = 0.0;
  std::size_t inWindow = 0;
  for (std::size_t i = 0; i < samples; ++i) {
    const auto low = static_cast<unsigned char>(bytes[2 * i]);
    const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
    const int sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low));
    level.peak = std::max(level.peak, std::abs(sample));
    const double square = static_cast<double>(sample) * sample;
    total += square;
    window += square;
    // A full window is 4410 samples, that is 2205 frames of two channels.
    if (++inWindow == kWindow) {
      windows.push_back(std::sqrt(window / kWindow));
      window = 0.0;
      inWindow = 0;
    }
  }
  // A trailing partial window counts as a window of its own size.
  if (inWindow > 0) windows.push_back(std::sqrt(window / static_cast<double>(inWindow)));
  level.rms = std::sqrt(total / static_cast<double>(samples));
  std::sort(windows.begin(), windows.end());
  // With an even number of windows this takes the upper of the two middle ones.
  level.medianWindowRms = windows[windows.size() / 2];
  level.loudestWindowRms = windows.back();
  return level;
}

}  // namespace e2e

namespace e2e {

std::vector<double> AudioCapture::Mono(std::int64_t from, std::int64_t frames) const {
  std::vector<double> mono;
  // A negative offset or no frames gives an empty result.
  if (from < 0 || frames <= 0) return mono;
  std::ifstream in(path_, std::ios::binary);
  in.seekg(from);
  std::vector<char> bytes(static_cast<std::size_t>(frames * kBytesPerFrame));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const std::size_t got = static_cast<std::size_t>(in.gcount()) / kBytesPerFrame;
  mono.reserve(got);
  auto sample = [&](std::size_t at) {
    const auto low = static_cast<unsigned char>(bytes[at]);
    const auto high = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<double>(
        static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low)));
  };
  for (std::size_t i = 0; i < got; ++i) mono.push_back((sample(4 * i) + sample(4 * i + 2)) / 2.0);
  return mono;
}

AudioCapture::Match AudioCapture::Find(const std::vector<double>& effect, std::int64_t from,
                                       std::int64_t to) const {
  // A quarter of a second of the effect is plenty to find where it starts.
  const std::size_t length = std::min<std::size_t>(effect.size(), kFramesPerSecond / 4);
  Match found;
  if (length == 0 || to <= from) return found;
  const std::int64_t lags = (to - from) / kBytesPerFrame;
  // One frame of mix per lag plus the effect's full length, so the whole effect can be fitted at
  // the last lag: a 1 s stretch and a 0.1 s effect read 48510 frames.
  const std::vector<double> mix = Mono(from, lags + static_cast<std::int64_t>(effect.size()));
  if (mix.size() < length) return found;

  double effectEnergy = 0.0;
  for (std::size_t n = 0; n < length; ++n) effectEnergy += effect[n] * effect[n];
  double mixEnergy = 0.0;  // over the stretch the effect is laid against
  for (std::size_t n = 0; n < length; ++n) mixEnergy += mix[n] * mix[n];

  std::size_t onset = 0;
  // Lags stop at the stretch's end, or earlier where a full opening no longer fits in what was
  // read.
  const std::size_t last = std::min(mix.size() - length, static_cast<std::size_t>(lags));
  for (std::size_t lag = 0;; ++lag) {
    // Silent mix or effect gives no correlation there; if no lag scores above zero, the onset
    // stays at `from`.
    if (mixEnergy > 0.0 && effectEnergy > 0.0) {
      double product = 0.0;
      for (std::size_t n = 0; n < length; ++n) product += mix[lag + n] * effect[n];
      const double correlation = product / std::sqrt(mixEnergy * effectEnergy);
      if (correlation > found.correlation) {
        found.correlation = correlation;
        onset = lag;
      }
    }
    if (lag == last) break;
    // The window's energy slides along, adding the sample that enters and removing the one that
    // leaves, so each lag needs only one product pass.
    mixEnergy += mix[lag + length] * mix[lag + length] - mix[lag] * mix[lag];
  }
  found.onset = from + static_cast<std::int64_t>(onset) * kBytesPerFrame;

  // The correlation depends on how loud everything else is; the fit of the
  // whole effect at its onset does not: the mixer adds the effect's samples
  // at one gain, and the tune and other effects, unrelated to its waveform,
  // add little either way over its full length.
  double product = 0.0, energy = 0.0;
  // Clipped to the mix read, when the file ends before the effect does.
  for (std::size_t n = 0; n < effect.size() && onset + n < mix.size(); ++n) {
    product += mix[onset + n] * effect[n];
    energy += effect[n] * effect[n];
  }
  // The least-squares factor, the dot product over the effect's energy: an effect mixed at half
  // level gives about 0.5.
  found.gain = energy > 0.0 ? product / energy : 0.0;
  return found;
}

std::vector<double> ReadEffect(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto little = [&](std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
      value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
  };
  std::vector<double> samples;
  // Anything that is not a RIFF WAVE file yields no samples.
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    return samples;
  }
  bool mono16 = false;
  // Walk the chunks: "fmt " says what the samples are, "data" holds them.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const std::size_t size = little(at + 4, 4);
    const std::size_t body = at + 8;
    // A chunk claiming more bytes than the file holds ends the walk, with no samples found.
    if (body + size > bytes.size()) break;
    if (id == "fmt " && size >= 16) {
      // Format tag 1 (PCM), one channel, the capture's rate, and 16 bits per sample at offset 14.
      mono16 = little(body, 2) == 1 && little(body + 2, 2) == 1 &&
               little(body + 4, 4) == static_cast<std::uint32_t>(AudioCapture::kFramesPerSecond) &&
               little(body + 14, 2) == 16;
    } else if (id == "data" && mono16) {
      // Samples are read only after a matching fmt chunk; an odd trailing byte is dropped.
      for (std::size_t i = 0; i + 1 < size; i += 2) {
        samples.push_back(
            static_cast<std::int16_t>(static_cast<std::uint16_t>(little(body + i, 2))));
      }
      return samples;
    }
    // Chunks are padded to even length: a 17-byte body puts the next chunk at body + 18.
    at = body + size + (size & 1);
  }
  return samples;
}

}  // namespace e2e
