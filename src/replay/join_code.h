// Two keys made one player on a score board, byte for byte. One key offers
// (its code, shown to the player to copy); the other pastes that code, signs
// the whole with its own key and sends it. The board takes the join only with
// both signatures, before the offer's time is up, and with a number above the
// last the offering key's joins carried, so a code serves once and a
// statement seen on the way cannot be sent again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "replay/signing.h"

// How long a code lasts: long enough to copy it to another machine, short
// enough that one seen later is spent.
inline constexpr std::int64_t kJoinCodeSeconds = 10 * 60;
// The furthest ahead a code's end may lie when the board reads it: a code
// cannot make itself last, and clocks a little apart still agree.
inline constexpr std::int64_t kJoinCodeLongestSeconds = 60 * 60;
// The largest number or time a code may carry: what a page's script reads
// exactly (2^53 - 1).
inline constexpr std::int64_t kJoinNumberMax = (std::int64_t{1} << 53) - 1;

struct JoinOffer {
  PublicKey key{};            // the key whose player the other key joins
  std::int64_t number = 0;    // larger than the key's last join (the game uses the time in milliseconds)
  std::int64_t until = 0;     // Unix seconds after which the board refuses the code
  Signature signature{};      // the key's over JoinOfferText
};

// What the offering key signs: "corvanet-board join offer 1\n", its public
// key's 64 hex digits, "\n", the number in decimal, "\n", the end in decimal.
std::string JoinOfferText(const PublicKey& key, std::int64_t number, std::int64_t until);

// What the joining key signs: "corvanet-board join 1\n", the offer's key,
// "\n", number, "\n", end, "\n", the offer's signature (128 hex digits),
// "\n", the joining key's 64 hex digits. The whole offer is inside, so the
// joining key vouches for exactly that code and no other.
std::string JoinStatementText(const JoinOffer& offer, const PublicKey& joining);

// The code a player copies: "cj1_" KEY "_" NUMBER "_" UNTIL "_" SIGNATURE,
// lowercase hex and plain decimals; one word, so a double click takes it all.
std::string JoinCodeText(const JoinOffer& offer);
// Strictly the form above, numbers 1..kJoinNumberMax; spaces and line ends
// around it are the copying's and are dropped. False (offer untouched)
// otherwise. The signature is not checked here.
bool ParseJoinCode(std::string_view text, JoinOffer& offer);
