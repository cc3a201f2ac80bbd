/*
 * Builds a mono 16-bit WAV in one buffer: RIFF header, a 16-byte fmt chunk, then the data chunk
 * with every sample, reserved up front as 44 bytes plus two per sample.
 */
#include "assetgen/sound_wav.h"

namespace assetgen::sound {

Bytes EncodeWav(const std::vector<std::int16_t>& samples, std::uint32_t rate) {
  constexpr unsigned kChannels = 1;
  constexpr unsigned kBytesPerSample = 2;
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * kBytesPerSample);
  Bytes out;
  out.reserve(44 + dataBytes);
  PutText(out, "RIFF");
  PutU32LE(out, 36 + dataBytes);  // everything after this field
  PutText(out, "WAVE");
  PutText(out, "fmt ");
  PutU32LE(out, 16);
  PutU16LE(out, 1);  // integer PCM
  PutU16LE(out, kChannels);
  PutU32LE(out, rate);
  PutU32LE(out, rate * kChannels * kBytesPerSample);  // bytes per second
  PutU16LE(out, kChannels * kBytesPerSample);         // bytes per frame
  PutU16LE(out, 8 * kBytesPerSample);
  PutText(out, "data");
  PutU32LE(out, dataBytes);
  // The uint16 cast keeps each sample's two's-complement bits.
  for (const std::int16_t sample : samples) PutU16LE(out, static_cast<std::uint16_t>(sample));
  return out;
}

}  // namespace assetgen::sound
