// Header checks for the three kinds of file the game loads. Every count a
// header gives is taken as hostile: widened to 64 bits before it is
// multiplied, and compared with what the file actually holds.
#include "platform/sdl/file_checks.h"

#include <cstdio>
#include <cstring>

namespace sdl_backend {
namespace {

// Reads count bytes with the first byte lowest, starting from the last so that it ends up highest.
// For example, 0x34 0x12 with count 2 gives 0x1234. A count above 4 would push early bytes out of
// the 32 bits.
std::uint32_t Little(const std::uint8_t* at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

// Reads count bytes with the first byte highest. For example, 00 00 00 06 gives 6, the length an
// MThd header must state.
std::uint32_t Big(const std::uint8_t* at, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | at[i];
  return value;
}

// BMP compression methods.
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

}  // namespace

// The size comes from seeking to the end, so an oversized file is turned away before any read. A
// failed seek, tell or short read leaves bytes empty and returns false. An empty file returns true
// with no bytes, which the checks below then reject by their least sizes.
bool ReadWholeFile(const char* path, std::size_t most, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (path == nullptr) return false;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  bool read = false;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    if (size >= 0 && static_cast<unsigned long>(size) <= most && std::fseek(file, 0, SEEK_SET) == 0) {
      bytes.resize(static_cast<std::size_t>(size));
      read = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
  }
  std::fclose(file);
  if (!read) bytes.clear();
  return read;
}

bool PictureFileFits(const std::uint8_t* bytes, std::size_t size) {
  // 26 bytes hold every field of the oldest header; the longer headers need 34 so that the
  // compression field at 30 is present.
  if (bytes == nullptr || size < 26 || size > kMostPictureFileBytes) return false;
  if (bytes[0] != 'B' || bytes[1] != 'M') return false;
  const std::uint32_t headerSize = Little(bytes + 14, 4);
  std::int64_t width = 0, height = 0;
  std::uint32_t depth = 0, compression = kRgb;
  if (headerSize == 12) {  // the oldest header: 16-bit sides, no compression
    width = Little(bytes + 18, 2);
    height = Little(bytes + 20, 2);
    depth = Little(bytes + 24, 2);
  } else {
    if (headerSize < 40 || size < 34) return false;
    width = static_cast<std::int32_t>(Little(bytes + 18, 4));
    height = static_cast<std::int32_t>(Little(bytes + 22, 4));
    depth = Little(bytes + 28, 2);
    compression = Little(bytes + 30, 4);
  }
  // The value was widened to 64 bits first, so negating INT32_MIN cannot overflow.
  if (height < 0) height = -height;  // stored top row first
  if (width < 1 || height < 1 || width > kMostPictureSide || height > kMostPictureSide) return false;
  // Each side may pass while the area fails. For example, 4096 by 4096 is 16777216 pixels, above
  // the 4194304 allowed.
  if (width * height > kMostPicturePixels) return false;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return false;

  // Where the pixels start: the file says, or else right after the header
  // (any palette only moves them further on).
  std::int64_t start = Little(bytes + 10, 4);
  if (start == 0) start = 14 + static_cast<std::int64_t>(headerSize);
  const auto held = static_cast<std::int64_t>(size) - start;
  if (held <= 0) return false;
  switch (compression) {
    case kRgb:
    case kBitFields:
    case kAlphaBitFields: {
      // Rows are padded to whole 32-bit words. For example, width 10 at depth 24 gives (240 + 31)
      // / 32 * 4 = 32 bytes a row.
      const std::int64_t rowBytes = (width * depth + 31) / 32 * 4;
      return rowBytes * height <= held;
    }
    case kRle8:
    case kRle4:
      return width * height <= held * kMostPixelsPerCompressedByte;
    default:
      return false;
  }
}

bool EffectFileFits(const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr || size < 12 || size > kMostEffectFileBytes) return false;
  if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
  const std::uint8_t* format = nullptr;
  std::size_t at = 12;
  // The loop starts at 12 and the check below keeps at within size, so this subtraction cannot
  // wrap.
  while (size - at >= 8) {
    const std::uint8_t* chunk = bytes + at;
    const std::uint64_t length = Little(chunk + 4, 4);
    // The length is compared with what remains rather than added to at, so a huge length cannot
    // overflow.
    if (length > size - at - 8) return false;  // a chunk running past the end
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16) return false;
      format = chunk + 8;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (format == nullptr) return false;
      const std::uint32_t tag = Little(format, 2);
      const std::int64_t channels = Little(format + 2, 2);
      const std::int64_t rate = Little(format + 4, 4);
      std::int64_t bits = Little(format + 14, 2);
      if (tag == 2 || tag == 0x11) bits = 4;  // ADPCM: four bits a sample
      if (channels < 1 || channels > kMostEffectChannels) return false;
      if (rate < kLeastEffectRate || rate > kMostEffectRate) return false;
      if (bits < 4 || bits > 64) return false;
      // For example, 176400 bytes of 16-bit stereo give 176400 * 8 / 32 = 44100 samples. At 44100
      // Hz that is one second, against a limit of 1323000 samples.
      const std::int64_t samples = static_cast<std::int64_t>(length) * 8 / (bits * channels);
      return samples <= rate * kMostEffectSeconds;
    }
    // Odd-length chunks carry one pad byte. A file that runs out before a data chunk leaves the
    // loop and returns false.
    at += 8 + length + (length & 1);
    if (at > size) return false;
  }
  return false;
}

bool TuneFileFits(const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr || size < 14 || size > kMostTuneFileBytes) return false;
  if (std::memcmp(bytes, "MThd", 4) != 0 || Big(bytes + 4, 4) != 6) return false;
  const std::uint32_t tracks = Big(bytes + 10, 2);
  std::uint32_t found = 0;
  std::size_t at = 14;
  while (at < size) {
    if (size - at < 8) return false;
    const std::uint64_t length = Big(bytes + at + 4, 4);
    if (length > size - at - 8) return false;
    if (std::memcmp(bytes + at, "MTrk", 4) == 0) ++found;
    // Chunks here have no padding. Leftover bytes fewer than 8 fail the check above, and chunks of
    // other kinds are skipped but not counted.
    at += 8 + length;
  }
  return tracks >= 1 && found == tracks;
}

}  // namespace sdl_backend
