// BLAKE2b (RFC 7693), keyed or not, for the page: the desktop takes it from
// libsodium, which the page does not have. Same bytes out for the same input.
#pragma once

#include <cstddef>
#include <cstdint>

// The `outSize`-byte (1..64) digest of `message`, keyed by `key` (0..64 bytes).
void Blake2b(std::uint8_t* out, std::size_t outSize, const std::uint8_t* message, std::size_t messageSize,
             const std::uint8_t* key, std::size_t keySize);
