// What the loaders check in a picture, effect or tune file before handing it
// to SDL: that its header promises no more than the file holds and no more
// than the bounds below. SDL sizes its buffers from the header alone, so a
// damaged header would otherwise cost whatever memory it names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sdl_backend {

// The bounds stated in platform.h, kept here as numbers.
constexpr std::size_t kMostPictureFileBytes = 16u << 20;
constexpr int kMostPictureSide = 4096;
constexpr std::int64_t kMostPicturePixels = std::int64_t{1} << 22;
// A run of two bytes paints at most 255 pixels, so a compressed picture that
// claims far more pixels than its bytes could paint is damaged.
constexpr std::int64_t kMostPixelsPerCompressedByte = 128;
constexpr std::size_t kMostEffectFileBytes = 4u << 20;
constexpr int kMostEffectSeconds = 30;
constexpr int kLeastEffectRate = 4000;
constexpr int kMostEffectRate = 192000;
constexpr int kMostEffectChannels = 8;
constexpr std::size_t kMostTuneFileBytes = 256u << 10;

// The file's bytes in `bytes`, or false when it cannot be read or is longer
// than `most`, which is found out before anything is read.
bool ReadWholeFile(const char* path, std::size_t most, std::vector<std::uint8_t>& bytes);

// A whole file's bytes; each returns true when the file may be handed on.
bool PictureFileFits(const std::uint8_t* bytes, std::size_t size);
bool EffectFileFits(const std::uint8_t* bytes, std::size_t size);
// The header chunk, as many track chunks as it announces, no chunk running
// past the end.
bool TuneFileFits(const std::uint8_t* bytes, std::size_t size);

}  // namespace sdl_backend
