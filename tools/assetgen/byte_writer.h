// Building binary files byte by byte, in either byte order, and writing them
// out whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace assetgen {

using Bytes = std::vector<std::uint8_t>;

void PutU8(Bytes& out, unsigned value);
void PutU16LE(Bytes& out, unsigned value);
void PutU32LE(Bytes& out, std::uint32_t value);
void PutU16BE(Bytes& out, unsigned value);
void PutU32BE(Bytes& out, std::uint32_t value);
void PutText(Bytes& out, std::string_view text);

// Replaces `path` with `bytes`; false with a one-line `error` on failure.
bool WriteBytesFile(const std::filesystem::path& path, const Bytes& bytes, std::string& error);

}  // namespace assetgen
