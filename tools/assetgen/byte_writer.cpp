/*
 * Appends unsigned integers to a byte vector one byte at a time, in little- or big-endian order,
 * and writes a whole buffer to a file. The wider writers are built from the narrower ones.
 */
#include "assetgen/byte_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace assetgen {

// Only the low 8 bits are kept: 0x1234 appends 0x34.
void PutU8(Bytes& out, unsigned value) { out.push_back(static_cast<std::uint8_t>(value & 0xFFu)); }

void PutU16LE(Bytes& out, unsigned value) {
  PutU8(out, value);
  PutU8(out, value >> 8);
}

void PutU32LE(Bytes& out, std::uint32_t value) {
  // 0x11223344 appends 44 33 22 11.
  PutU16LE(out, value & 0xFFFFu);
  PutU16LE(out, value >> 16);
}

void PutU16BE(Bytes& out, unsigned value) {
  PutU8(out, value >> 8);
  PutU8(out, value);
}

void PutU32BE(Bytes& out, std::uint32_t value) {
  // 0x11223344 appends 11 22 33 44.
  PutU16BE(out, value >> 16);
  PutU16BE(out, value & 0xFFFFu);
}

void PutText(Bytes& out, std::string_view text) {
  // No terminator is written.
  for (char c : text) PutU8(out, static_cast<unsigned char>(c));
}

bool WriteBytesFile(const std::filesystem::path& path, const Bytes& bytes, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot write '" + path.string() + "': " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The close is checked too, since buffered bytes may only fail to reach the disk when the file
  // is closed.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error = "cannot write '" + path.string() + "': " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace assetgen
