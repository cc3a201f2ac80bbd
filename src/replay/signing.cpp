/*
 * Wraps libsodium for replay signing: Ed25519 key pairs made from a stored seed, detached
 * signatures, seed derivation by keyed BLAKE2b, and short digests. Each function that uses
 * libsodium starts it first and returns false, zero or empty when it cannot.
 */
#include "replay/signing.h"

#include <sodium.h>

namespace {

// sodium_init is safe to call again and from any thread; every entry point
// calls it so that no caller has to remember.
bool Ready() { return sodium_init() >= 0; }

const auto* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

bool SigningAvailable() { return Ready(); }

// Ties the game's key, signature and seed sizes to libsodium's, so any mismatch stops the build.
static_assert(kPublicKeySize == crypto_sign_PUBLICKEYBYTES);
static_assert(kSignatureSize == crypto_sign_BYTES);
static_assert(kKeySeedSize == crypto_sign_SEEDBYTES);

bool PlayerKeyFromSeed(const std::array<std::uint8_t, kKeySeedSize>& seed, PlayerKey& key) {
  if (!Ready()) return false;
  unsigned char secret[crypto_sign_SECRETKEYBYTES];
  // Built in a local and copied out only once made, so `key` is unchanged on failure. The secret
  // key is wiped and never kept, since Sign derives it again from the seed.
  PlayerKey made;
  made.seed = seed;
  crypto_sign_seed_keypair(made.publicKey.data(), secret, seed.data());
  sodium_memzero(secret, sizeof secret);
  key = made;
  return true;
}

bool MakePlayerKey(PlayerKey& key) {
  if (!Ready()) return false;
  std::array<std::uint8_t, kKeySeedSize> seed{};
  randombytes_buf(seed.data(), seed.size());
  return PlayerKeyFromSeed(seed, key);
}

Signature Sign(const PlayerKey& key, std::string_view message) {
  Signature signature{};
  if (!Ready()) return signature;
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret[crypto_sign_SECRETKEYBYTES];
  // The secret key is derived again from the seed for each signature and wiped straight after use.
  crypto_sign_seed_keypair(publicKey, secret, key.seed.data());
  crypto_sign_detached(signature.data(), nullptr, Bytes(message), message.size(), secret);
  sodium_memzero(secret, sizeof secret);
  return signature;
}

bool SignatureHolds(const PublicKey& key, std::string_view message, const Signature& signature) {
  if (!Ready()) return false;
  return crypto_sign_verify_detached(signature.data(), Bytes(message), message.size(), key.data()) == 0;
}

std::uint32_t DerivedSeed(const PublicKey& key, std::uint64_t nonce) {
  unsigned char message[8];
  // The nonce becomes 8 little-endian bytes (1 gives 01 00 00 00 00 00 00 00) and is hashed with
  // BLAKE2b keyed by the public key. The first four digest bytes, read little-endian, form the
  // seed.
  for (int i = 0; i < 8; ++i) message[i] = static_cast<unsigned char>(nonce >> (8 * i));
  unsigned char digest[crypto_generichash_BYTES];
  if (!Ready()) return 0;
  crypto_generichash(digest, sizeof digest, message, sizeof message, key.data(), key.size());
  return static_cast<std::uint32_t>(digest[0]) | static_cast<std::uint32_t>(digest[1]) << 8 |
         static_cast<std::uint32_t>(digest[2]) << 16 | static_cast<std::uint32_t>(digest[3]) << 24;
}

std::string NameStatement(const PublicKey& key, std::int64_t number, std::string_view name) {
  return "corvanet-board name 2\n" + HexText(key) + "\n" + std::to_string(number) + "\n" + std::string(name);
}

std::string DigestText(std::string_view bytes) {
  unsigned char digest[16];
  if (!Ready()) return {};
  crypto_generichash(digest, sizeof digest, Bytes(bytes), bytes.size(), nullptr, 0);
  return HexText(digest, sizeof digest);
}
