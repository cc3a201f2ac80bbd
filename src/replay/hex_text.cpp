// Hex text of keys, signatures and digests: plain, so every build reads it.
#include "replay/signing.h"

// Each byte becomes two lowercase digits, high half first: a byte of 167 (10 and 7) gives "a7", so
// the text is always twice size long.
std::string HexText(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// Only exactly 2 * size lowercase digits pass, and every digit is checked before any byte is
// written, so a refused text leaves bytes as they were.
bool ParseHex(std::string_view text, std::uint8_t* bytes, std::size_t size) {
  if (text.size() != size * 2) return false;
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (char c : text) {
    if (digit(c) < 0) return false;
  }
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(digit(text[2 * i]) * 16 + digit(text[2 * i + 1]));
  }
  return true;
}
