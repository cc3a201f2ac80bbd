// The page has no crypto library yet: it makes no key and signs nothing, so
// its replays stay unsigned (format 1), and a signed replay is refused as one
// this build cannot check rather than read with an unchecked seed.
#include "replay/signing.h"

bool SigningAvailable() { return false; }

bool MakePlayerKey(PlayerKey&) { return false; }

bool PlayerKeyFromSeed(const std::array<std::uint8_t, kKeySeedSize>&, PlayerKey&) { return false; }

Signature Sign(const PlayerKey&, std::string_view) { return Signature{}; }

bool SignatureHolds(const PublicKey&, std::string_view, const Signature&) { return false; }

std::uint32_t DerivedSeed(const PublicKey&, std::uint64_t) { return 0; }

std::string DigestText(std::string_view) { return std::string(); }
