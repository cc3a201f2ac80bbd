// Signing on the page. The player's key is WebCrypto's, made non-extractable,
// so its secret never reaches this program; and WebCrypto signs and verifies
// only asynchronously, while a replay is written and read within one call.
// So a signature holds here when the page checked it, over exactly these
// bytes, before handing the text over; and a replay is written with an empty
// signature line that the page replaces, signing exactly the bytes before it,
// once the game has ended (page_library.js). The hashes are libsodium's
// BLAKE2b, computed here.
#include <cstring>

#include "app/web/blake2b.h"
#include "app/web/page.h"
#include "replay/signing.h"

bool SigningAvailable() { return true; }

// No secret is ever held here.
bool MakePlayerKey(PlayerKey&) { return false; }

bool PlayerKeyFromSeed(const std::array<std::uint8_t, kKeySeedSize>&, PlayerKey&) { return false; }

// The empty line the page fills in.
Signature Sign(const PlayerKey&, std::string_view) { return Signature{}; }

bool SignatureHolds(const PublicKey& key, std::string_view message, const Signature& signature) {
  return corvanet_page_signature_checked(key.data(), message.data(), message.size(), signature.data()) != 0;
}

std::uint32_t DerivedSeed(const PublicKey& key, std::uint64_t nonce) {
  std::uint8_t message[8];
  for (int i = 0; i < 8; ++i) message[i] = static_cast<std::uint8_t>(nonce >> (8 * i));
  std::uint8_t digest[32];  // libsodium's crypto_generichash_BYTES
  Blake2b(digest, sizeof digest, message, sizeof message, key.data(), key.size());
  return static_cast<std::uint32_t>(digest[0]) | static_cast<std::uint32_t>(digest[1]) << 8 |
         static_cast<std::uint32_t>(digest[2]) << 16 | static_cast<std::uint32_t>(digest[3]) << 24;
}

std::string DigestText(std::string_view bytes) {
  std::uint8_t digest[16];
  Blake2b(digest, sizeof digest, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), nullptr, 0);
  return HexText(digest, sizeof digest);
}
