// A player's identity: an Ed25519 key pair. Signed replays (formats 2 and 4) carry the
// public half and are signed with the secret half, so a score can be tied to
// one player and a file changed after signing is refused.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::size_t kPublicKeySize = 32;
inline constexpr std::size_t kSignatureSize = 64;
inline constexpr std::size_t kKeySeedSize = 32;

using PublicKey = std::array<std::uint8_t, kPublicKeySize>;
using Signature = std::array<std::uint8_t, kSignatureSize>;

struct PlayerKey {
  std::array<std::uint8_t, kKeySeedSize> seed{};  // all the secret there is
  PublicKey publicKey{};
};

// False where the build has no crypto library (the page, for now): no key is
// made, nothing is signed, and signed replays are refused as unreadable there.
bool SigningAvailable();

// A new key from the system's random source. False only if the crypto
// library cannot start.
bool MakePlayerKey(PlayerKey& key);

// The key whose secret is `seed` (deterministic). False as MakePlayerKey.
bool PlayerKeyFromSeed(const std::array<std::uint8_t, kKeySeedSize>& seed, PlayerKey& key);

// The detached signature of `message`.
Signature Sign(const PlayerKey& key, std::string_view message);

// True when `signature` is `key`'s over exactly `message`.
bool SignatureHolds(const PublicKey& key, std::string_view message, const Signature& signature);

// The run's seed for a player's key and a nonce of their choosing: a keyed
// BLAKE2b of the nonce under the public key, so the same keys played under
// another key give another game. The nonce as 8 bytes little-endian, the
// seed the hash's first 4 bytes little-endian.
std::uint32_t DerivedSeed(const PublicKey& key, std::uint64_t nonce);

// What a player signs to take a name on a score board, byte for byte:
// "corvanet-board name 2\n", the public key's 64 hex digits, "\n", the
// number in decimal, "\n", the name's UTF-8. The number must be larger than
// that of the last statement the board took for the key (the game uses the
// time in milliseconds), so a statement seen once cannot be sent again to
// undo a later rename.
std::string NameStatement(const PublicKey& key, std::int64_t number, std::string_view name);

// A 128-bit BLAKE2b digest of `bytes` as 32 lowercase hex digits: names for
// files and scripts (a run's id, its inputs).
std::string DigestText(std::string_view bytes);

// Lowercase hex, two digits a byte.
std::string HexText(const std::uint8_t* bytes, std::size_t size);
template <std::size_t N>
std::string HexText(const std::array<std::uint8_t, N>& bytes) {
  return HexText(bytes.data(), N);
}

// Exactly 2*N lowercase hex digits into `bytes`; false (bytes untouched)
// for anything else.
bool ParseHex(std::string_view text, std::uint8_t* bytes, std::size_t size);
template <std::size_t N>
bool ParseHex(std::string_view text, std::array<std::uint8_t, N>& bytes) {
  return ParseHex(text, bytes.data(), N);
}
