// The replay reader on any bytes, signed replays (formats 2 and 4) included.
//
// The first byte says how the rest is read: '+' signs it first with a key
// the target holds (its "# key" line, when there is one, names that key, a
// "# seed" line after a "# nonce" line gets the seed they give, and a
// signature line is added), so that the fuzzer reaches what lies behind the
// signature; any other byte takes the rest as found, which no edit can sign.
//
// Checked:
//   - the file read from disk and the same bytes parsed in memory give the
//     same verdict, message and replay;
//   - a refused file leaves the replay passed in as it was, with one line
//     naming the file and the line;
//   - an unsigned file taken (format 1 or 3) is written back and read again
//     to the same replay;
//   - a signed file taken (format 2 or 4) is this game's version, carries
//     the seed its key and nonce give and frames / 600 checkpoints; signed
//     again with the same key it reads back the same; and one byte changed
//     anywhere before the signature line makes it refused.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "replay/decimal.h"
#include "replay/replay_file.h"
#include "replay/replay_text.h"
#include "replay/signing.h"

namespace {

constexpr char kFileName[] = "fuzz.replay";

const PlayerKey& FuzzKey() {
  static const PlayerKey key = [] {
    std::array<std::uint8_t, kKeySeedSize> seed{};
    for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(7 * i + 1);
    PlayerKey made;
    if (!PlayerKeyFromSeed(seed, made)) fuzz::Fail("cannot make the fuzz key");
    return made;
  }();
  return key;
}

std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.emplace_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// The text signed by the fuzz key, its key and seed lines made to match.
std::string SignedByFuzzKey(std::string_view text) {
  std::vector<std::string> lines = LinesOf(text);
  const PlayerKey& key = FuzzKey();
  if (lines.size() > 2 && lines[2].starts_with("# key ")) lines[2] = "# key " + HexText(key.publicKey) + "\n";
  std::uint64_t nonce = 0;
  if (lines.size() > 4 && lines[3].starts_with("# nonce ") && lines[4].starts_with("# seed ")) {
    std::string_view value(lines[3]);
    value.remove_prefix(8);
    if (value.ends_with('\n')) value.remove_suffix(1);
    if (value.ends_with('\r')) value.remove_suffix(1);
    if (ParseDecimal(value, nonce)) {
      lines[4] = "# seed " + std::to_string(DerivedSeed(key.publicKey, nonce)) + "\n";
    }
  }
  std::string signedText;
  for (const std::string& line : lines) signedText += line;
  return signedText + "# signature " + HexText(Sign(key, signedText)) + "\n";
}

bool SameReplay(const Replay& a, const Replay& b) {
  const ReplayHeader& x = a.header;
  const ReplayHeader& y = b.header;
  if (x.game != y.game || x.seed != y.seed || x.firstFrame != y.firstFrame || x.frames != y.frames ||
      x.score != y.score || x.stateHash != y.stateHash || x.format != y.format || x.key != y.key ||
      x.nonce != y.nonce || x.checkpoints != y.checkpoints || TitleText(x.title) != TitleText(y.title) ||
      a.script.runs.size() != b.script.runs.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.script.runs.size(); ++i) {
    if (a.script.runs[i].count != b.script.runs[i].count || !(a.script.runs[i].input == b.script.runs[i].input)) {
      return false;
    }
  }
  return true;
}

// A replay no reader would make, to see that a refused file leaves it alone.
Replay Sentinel() {
  Replay replay;
  replay.header.game = "sentinel";
  replay.header.frames = -1;
  replay.script.runs.push_back({3, {}});
  return replay;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnterScratchFolder("corvanet-fuzz-replay");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return -1;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string text = data[0] == '+' ? SignedByFuzzKey(rest) : std::string(rest);

  Replay parsed = Sentinel();
  std::string error;
  const bool ok = ParseReplay(text, kFileName, parsed, error);

  // From disk, through the same reader.
  fuzz::WriteFile(kFileName, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  Replay read = Sentinel();
  std::string readError;
  const bool readOk = ReadReplayFile(kFileName, read, readError);
  fuzz::Check(readOk == ok && readError == error && SameReplay(read, parsed),
              "the file from disk and its bytes in memory were read differently");

  if (!ok) {
    fuzz::Check(SameReplay(parsed, Sentinel()), "a refused replay changed the one passed in");
    fuzz::Check(error.starts_with(std::string(kFileName) + ":") && error.find('\n') == std::string::npos,
                "a refusal is not one line naming the file");
    return 0;
  }
  const ReplayHeader& header = parsed.header;
  fuzz::Check(header.game == GameVersion(), "a replay of another version was taken");
  Replay again;
  std::string againError;
  fuzz::Check(header.format >= kLibcReplayFormat && header.format <= kSignedReplayFormat,
              "a replay of an unknown format was taken");
  if (!IsSignedFormat(header.format)) {
    fuzz::Check(ParseReplay(ReplayText(header, parsed.script), kFileName, again, againError) &&
                    SameReplay(again, parsed),
                "an unsigned replay written back reads differently");
    return 0;
  }
  fuzz::Check(header.seed == DerivedSeed(header.key, header.nonce), "a seed its key and nonce do not give");
  fuzz::Check(static_cast<std::int64_t>(header.checkpoints.size()) == header.frames / kCheckpointFrames,
              "a checkpoint count other than frames / 600");
  if (header.key == FuzzKey().publicKey) {
    fuzz::Check(ParseReplay(SignedReplayText(header, parsed.script, FuzzKey()), kFileName, again, againError) &&
                    SameReplay(again, parsed),
                "a signed replay written back reads differently");
  }
  // Any one byte before the signature line changed: the signature no longer holds.
  const std::size_t signedSize = text.rfind('\n', text.size() - 2) + 1;
  fuzz::Check(signedSize > 0 && signedSize < text.size(), "a signed replay without a signature line");
  std::string changed = text;
  const std::size_t at = (data[size - 1] * 131u + size) % signedSize;
  changed[at] = static_cast<char>(changed[at] ^ (1 + data[size / 2] % 255));
  fuzz::Check(!ParseReplay(changed, kFileName, again, againError), "a signed replay changed after signing was taken");
  return 0;
}
