// 64-bit FNV-1a, the tests' own: small, fixed, and the same on every machine.
// Written apart from the game's (src/replay/), on purpose: a test that checks
// the game's state hash against this one checks it rather than restating it,
// and the recorded hashes of the replay tests do not move if the game's code
// does.
#pragma once

#include <cstdint>
#include <string_view>

namespace testsupport {

inline constexpr std::uint64_t kFnv1aStart = 0xcbf29ce484222325ull;

// `hash` carries on from an earlier part, so a long input may come in pieces.
inline std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash = kFnv1aStart) {
  for (const unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

}  // namespace testsupport
