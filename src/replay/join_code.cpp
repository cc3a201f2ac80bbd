/*
 * Builds the two signed texts and the copyable code from a JoinOffer, and parses a code back. The
 * signed texts put each field on its own line after a fixed first line. The code joins the same
 * fields with underscores behind "cj1_", so ParseJoinCode's four parts map in order to key,
 * number, until and signature.
 */
#include "replay/join_code.h"

#include "replay/decimal.h"

namespace {

constexpr std::string_view kCodePrefix = "cj1_";

bool InRange(std::int64_t value) { return value >= 1 && value <= kJoinNumberMax; }

}  // namespace

std::string JoinOfferText(const PublicKey& key, std::int64_t number, std::int64_t until) {
  return "corvanet-board join offer 1\n" + HexText(key) + "\n" + std::to_string(number) + "\n" +
         std::to_string(until);
}

std::string JoinStatementText(const JoinOffer& offer, const PublicKey& joining) {
  return "corvanet-board join 1\n" + HexText(offer.key) + "\n" + std::to_string(offer.number) + "\n" +
         std::to_string(offer.until) + "\n" + HexText(offer.signature) + "\n" + HexText(joining);
}

std::string JoinCodeText(const JoinOffer& offer) {
  return std::string(kCodePrefix) + HexText(offer.key) + "_" + std::to_string(offer.number) + "_" +
         std::to_string(offer.until) + "_" + HexText(offer.signature);
}

bool ParseJoinCode(std::string_view text, JoinOffer& offer) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // Checked after trimming, so a pasted code with spaces or line ends around it still matches.
  if (!text.starts_with(kCodePrefix)) return false;
  text.remove_prefix(kCodePrefix.size());
  std::string_view parts[4];
  // Only the first three underscores split; anything after them, any further underscore included,
  // stays in the signature part, whose hex parse then fails.
  for (int i = 0; i < 3; ++i) {
    const std::size_t cut = text.find('_');
    if (cut == std::string_view::npos) return false;
    parts[i] = text.substr(0, cut);
    text.remove_prefix(cut + 1);
  }
  parts[3] = text;
  JoinOffer parsed;
  if (!ParseHex(parts[0], parsed.key) || !ParseDecimal(parts[1], parsed.number) || !InRange(parsed.number) ||
      !ParseDecimal(parts[2], parsed.until) || !InRange(parsed.until) || !ParseHex(parts[3], parsed.signature)) {
    return false;
  }
  offer = parsed;
  return true;
}
