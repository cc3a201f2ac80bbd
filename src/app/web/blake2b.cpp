/*
 * Computes a BLAKE2b digest, keyed or not, in a single call. Blake2b sets up the state from the
 * output and key sizes, then streams the zero-padded key block and the message through a 128-byte
 * buffer. Compress takes each full block, loads it as sixteen little-endian words and runs twelve
 * rounds of Mix over a sixteen-word working state. The final zero-padded block is always
 * compressed with the last-block flag, and the digest is the state's bytes, lowest first.
 */
#include "app/web/blake2b.h"

#include <cstring>

namespace {

constexpr std::uint64_t kIv[8] = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL,
};

// One row per round, twelve in all; the last two rows repeat the first two.
constexpr std::uint8_t kSigma[12][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4}, {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13}, {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11}, {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5}, {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
};

constexpr std::size_t kBlock = 128;

// n must be 1..63, since a shift by 64 is undefined in C++; Mix only passes 32, 24, 16 and 63.
std::uint64_t Rotate(std::uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

std::uint64_t Load(const std::uint8_t* p) {
  std::uint64_t value = 0;
  // Builds the word from p[7] down, so p[0] lands lowest: bytes 01 02 .. 08 give
  // 0x0807060504030201.
  for (int i = 7; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

void Mix(std::uint64_t* v, int a, int b, int c, int d, std::uint64_t x, std::uint64_t y) {
  v[a] = v[a] + v[b] + x;
  v[d] = Rotate(v[d] ^ v[a], 32);
  v[c] = v[c] + v[d];
  v[b] = Rotate(v[b] ^ v[c], 24);
  v[a] = v[a] + v[b] + y;
  v[d] = Rotate(v[d] ^ v[a], 16);
  v[c] = v[c] + v[d];
  v[b] = Rotate(v[b] ^ v[c], 63);
}

// counted is the total number of bytes fed, up to and including this block.
void Compress(std::uint64_t* h, const std::uint8_t* block, std::uint64_t counted, bool last) {
  std::uint64_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = Load(block + 8 * i);
  std::uint64_t v[16];
  for (int i = 0; i < 8; ++i) {
    v[i] = h[i];
    v[i + 8] = kIv[i];
  }
  v[12] ^= counted;  // the byte count's high half stays 0: no message here nears 2^64 bytes
  if (last) v[14] = ~v[14];
  for (const auto& s : kSigma) {
    Mix(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
    Mix(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
    Mix(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
    Mix(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
    Mix(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
    Mix(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
    Mix(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
    Mix(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
  }
  // Folds both halves of the working state into h.
  for (int i = 0; i < 8; ++i) h[i] ^= v[i] ^ v[i + 8];
}

}  // namespace

void Blake2b(std::uint8_t* out, std::size_t outSize, const std::uint8_t* message, std::size_t messageSize,
             const std::uint8_t* key, std::size_t keySize) {
  std::uint64_t h[8];
  std::memcpy(h, kIv, sizeof h);
  // The output size fills the low byte and the key size the byte above it.
  h[0] ^= 0x01010000ULL ^ (static_cast<std::uint64_t>(keySize) << 8) ^ outSize;

  std::uint8_t block[kBlock];
  std::uint64_t counted = 0;
  std::size_t filled = 0;
  // The key, padded to a whole block, comes first; the last block, full or
  // not, is always compressed as the last.
  auto feed = [&](const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      // A full block is compressed only when another byte arrives, so the final block is always
      // still buffered for the last compression. A 128-byte message makes one compression with
      // counted 128; a 129-byte message makes two, with counted 128 then 129.
      if (filled == kBlock) {
        counted += kBlock;
        Compress(h, block, counted, false);
        filled = 0;
      }
      block[filled++] = bytes[i];
    }
  };
  if (keySize > 0) {
    // The header's 0..64 key bytes fit, and the rest of the block stays zero.
    std::uint8_t padded[kBlock] = {};
    std::memcpy(padded, key, keySize);
    feed(padded, kBlock);
  }
  feed(message, messageSize);
  counted += filled;
  // An empty unkeyed message still compresses one all-zero block, with counted 0.
  std::memset(block + filled, 0, kBlock - filled);
  Compress(h, block, counted, true);

  // An outSize of at most 64 keeps i / 8 within h's eight words.
  for (std::size_t i = 0; i < outSize; ++i) out[i] = static_cast<std::uint8_t>(h[i / 8] >> (8 * (i % 8)));
}
