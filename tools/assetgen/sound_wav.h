// The WAV container for the synthesised sounds.
#pragma once

#include <cstdint>
#include <vector>

#include "assetgen/byte_writer.h"

namespace assetgen::sound {

// A RIFF/WAVE file of 16-bit mono PCM at `rate` samples per second: the
// 44-byte canonical header (a "fmt " chunk and a "data" chunk) and the samples.
Bytes EncodeWav(const std::vector<std::int16_t>& samples, std::uint32_t rate);

}  // namespace assetgen::sound
