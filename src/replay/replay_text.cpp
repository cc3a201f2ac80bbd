/*
 * Turns replays into text and back. When writing, HeaderText lays down the header lines in the
 * order LinesOf lists them for the format, and RunsText adds the script's runs; SignedReplayText
 * also adds checkpoints and signs everything before its last line. When reading, ParseReplay reads
 * the format line first, because it picks which lines follow. It then takes each expected line
 * through ReadHeaderLine and CheckHeaderValue, then a signed file's checkpoints and signature, and
 * hands the script part to ParseInputScript.
 */
#include "replay/replay_text.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "platform/platform.h"
#include "replay/decimal.h"
#include "replay/state_json.h"

namespace {

// One header line: its name as written after "# ", and where its value goes.
enum class Value { kFormat, kGame, kKey, kNonce, kSeed, kTitle, kFirstFrame, kFrames, kScore, kStateHash };
struct HeaderLine {
  const char* name;
  Value value;
  const char* expected;  // what the line should look like, for the message
};

constexpr HeaderLine kFormatLine = {"corvanet replay", Value::kFormat, "# corvanet replay 1, 2, 3 or 4"};
constexpr HeaderLine kGameLine = {"game", Value::kGame, "# game VERSION"};
constexpr HeaderLine kKeyLine = {"key", Value::kKey, "# key followed by 64 hex digits"};
constexpr HeaderLine kNonceLine = {"nonce", Value::kNonce, "# nonce NUMBER"};
constexpr HeaderLine kSeedLine = {"seed", Value::kSeed, "# seed 0..4294967295"};
constexpr HeaderLine kTitleLine = {"title", Value::kTitle, "# title followed by the title's fields"};
constexpr HeaderLine kFirstFrameLine = {"first frame", Value::kFirstFrame, "# first frame NUMBER"};
constexpr HeaderLine kFramesLine = {"frames", Value::kFrames, "# frames NUMBER"};
constexpr HeaderLine kScoreLine = {"score", Value::kScore, "# score NUMBER"};
constexpr HeaderLine kHashLine = {"state hash", Value::kStateHash,
                                  "# state hash 0x followed by 16 hex digits"};

// The header's lines, by format: 1 and 3, 2, 4.
constexpr HeaderLine kUnsignedLines[] = {kFormatLine, kGameLine, kSeedLine, kFirstFrameLine,
                                         kFramesLine, kScoreLine, kHashLine};
// This table serves format 2 only, since LinesOf tests for format 4 first; in both signed tables
// key and nonce come before seed, so CheckHeaderValue can check the seed against them when it
// reaches it.
constexpr HeaderLine kSignedLines[] = {kFormatLine,     kGameLine,   kKeyLine,   kNonceLine, kSeedLine,
                                       kFirstFrameLine, kFramesLine, kScoreLine, kHashLine};
constexpr HeaderLine kOneGameLines[] = {kFormatLine, kGameLine,       kKeyLine,    kNonceLine,
                                        kSeedLine,   kTitleLine,      kFirstFrameLine,
                                        kFramesLine, kScoreLine,      kHashLine};

std::span<const HeaderLine> LinesOf(int format) {
  if (IsOneGameFormat(format)) return kOneGameLines;
  if (IsSignedFormat(format)) return kSignedLines;
  return kUnsignedLines;
}

constexpr const char* kSignaturePrefix = "# signature ";

// Accepts exactly "0x" and 16 lowercase hex digits, the form HashText writes, so uppercase digits
// or a short hash fail; 16 digits cannot overflow 64 bits, and from_chars must still consume every
// byte.
bool ParseHash(std::string_view text, std::uint64_t& hash) {
  if (text.size() != 18 || !text.starts_with("0x")) return false;
  for (char c : text.substr(2)) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    if (!hex) return false;
  }
  const auto [end, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), hash, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

// For example, Located("a.replay", 3, "bad header line") gives "a.replay:3: bad header line".
std::string Located(std::string_view source, int line, std::string_view problem) {
  return std::string(source) + ":" + std::to_string(line) + ": " + std::string(problem);
}

// The script's keys as the input script writes them, in the order it lists them.
std::string Keys(const FrameInput& input) {
  constexpr struct {
    std::uint32_t bit;
    char letter;
  } kLetters[] = {{kPadUp, 'U'}, {kPadDown, 'D'}, {kPadLeft, 'L'}, {kPadRight, 'R'},
                  {kPadZ, 'Z'},  {kPadX, 'X'},    {kPadQ, 'Q'}};
  std::string keys;
  for (const auto& key : kLetters) {
    if ((input.padBits & key.bit) != 0) keys += key.letter;
  }
  if (input.escapeDown) keys += 'E';
  if (input.closeWindow) keys += 'W';
  // Up with Z held and Escape down gives "UZE"; a frame with nothing held writes "-", so each run
  // line still has a keys field.
  return keys.empty() ? "-" : keys;
}

// Reads one value into `header`; false, with `why` when there is more to
// say than the line's expected form, if it does not parse.
bool ReadValue(Value value, std::string_view text, int& format, ReplayHeader& header, std::string& why) {
  switch (value) {
    // The format goes into the separate `format`, not the header; ParseReplay copies it across
    // once its range is checked.
    case Value::kFormat: return ParseDecimal(text, format);
    case Value::kGame:
      header.game = text;
      return !text.empty();
    case Value::kKey: return ParseHex(text, header.key);
    case Value::kNonce: return ParseDecimal(text, header.nonce);
    case Value::kSeed: return ParseDecimal(text, header.seed);
    case Value::kTitle: return ParseTitle(text, header.title, why);
    case Value::kFirstFrame: return ParseDecimal(text, header.firstFrame);
    case Value::kFrames: return ParseDecimal(text, header.frames);
    case Value::kScore: return ParseDecimal(text, header.score);
    case Value::kStateHash: return ParseHash(text, header.stateHash);
  }
  return false;
}

}  // namespace

bool IsSignedFormat(int format) { return format == kLibcSignedReplayFormat || format == kSignedReplayFormat; }

Maths MathsOfFormat(int format) {
  return format == kLibcReplayFormat || format == kLibcSignedReplayFormat ? Maths::kLibc : Maths::kGame;
}

bool IsOneGameFormat(int format) { return format == kSignedReplayFormat; }

int FormatFor(bool isSigned, Maths maths) {
  if (maths == Maths::kLibc) return isSigned ? kLibcSignedReplayFormat : kLibcReplayFormat;
  return isSigned ? kSignedReplayFormat : kReplayFormat;
}

const char* GameVersion() { return CORVANET_VERSION; }

std::uint64_t StateHash(const GameState& state) {
  // The 64-bit FNV-1a offset basis and prime: each byte of the dump text is XORed in, then the
  // hash is multiplied, wrapping modulo 2^64.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const unsigned char c : StateText(state)) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::uint64_t PlayHash(const GameState& state) {
  // Large, so kept off the stack; made once.
  static const std::unique_ptr<GameState> played = std::make_unique<GameState>();
  *played = state;
  // Zeroing the held flags, latches and cloud positions on the copy leaves the caller's state
  // untouched, and two states that differ only in these fields hash alike.
  played->upHeld = played->downHeld = played->leftHeld = played->rightHeld = 0;
  played->zHeld = played->xHeld = played->qHeld = 0;
  played->zWasHeld = played->xWasHeld = played->qWasHeld = 0;
  for (int i = 0; i < kClouds; ++i) played->cloudUpperX[i] = played->cloudLowerX[i] = 0;
  return StateHash(*played);
}

std::string HashText(std::uint64_t hash) {
  char text[24];
  // Lowercase and zero-padded to 16 digits, so the text is always 18 characters and ParseHash
  // reads it back; 24 bytes hold that and the NUL.
  std::snprintf(text, sizeof text, "0x%016" PRIx64, hash);
  return text;
}

namespace {

// The lines come in exactly the order LinesOf gives for the same format, which ParseReplay demands
// line by line: key and nonce for formats 2 and 4, title for 4 only.
std::string HeaderText(const ReplayHeader& header) {
  const int format = header.format;
  std::string text;
  text += "# corvanet replay " + std::to_string(format) + "\n";
  text += "# game " + header.game + "\n";
  if (IsSignedFormat(format)) {
    text += "# key " + HexText(header.key) + "\n";
    text += "# nonce " + std::to_string(header.nonce) + "\n";
  }
  text += "# seed " + std::to_string(header.seed) + "\n";
  if (IsOneGameFormat(format)) text += "# title " + TitleText(header.title) + "\n";
  text += "# first frame " + std::to_string(header.firstFrame) + "\n";
  text += "# frames " + std::to_string(header.frames) + "\n";
  text += "# score " + std::to_string(header.score) + "\n";
  text += "# state hash " + HashText(header.stateHash) + "\n";
  return text;
}

std::string RunsText(const InputScript& script) {
  std::string text;
  for (const ScriptRun& run : script.runs) {
    // Each run is one line, a frame count then the keys, such as "212 -" for 212 frames with
    // nothing held.
    text += std::to_string(run.count) + " " + Keys(run.input) + "\n";
  }
  return text;
}

// Hands out a text's lines with their numbers (from 1), a CR before the
// newline dropped; the byte offset of the next line is kept for the caller.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  // Returns false once past the text's end. Text ending in a newline yields no empty last line,
  // and a last line without a newline is still returned.
  bool Next(std::string_view& line) {
    if (start_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', start_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(start_, end - start_);
    if (line.ends_with('\r')) line.remove_suffix(1);
    start_ = end + 1;
    ++number_;
    return true;
  }
  int Number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t start_ = 0;
  int number_ = 0;
};

bool ReadHeaderLine(Lines& lines, const HeaderLine& expected, std::string_view source, int& format,
                    ReplayHeader& header, std::string& error) {
  std::string_view line;
  if (!lines.Next(line)) {
    // The missing line is reported at the number it would have had, one past the last line read.
    error = Located(source, lines.Number() + 1,
                    "the header ends early (expected '" + std::string(expected.expected) + "')");
    return false;
  }
  const int number = lines.Number();
  const std::string prefix = "# " + std::string(expected.name) + " ";
  std::string why;
  if (!line.starts_with(prefix) || !ReadValue(expected.value, line.substr(prefix.size()), format, header, why)) {
    error = Located(source, number,
                    number == 1 ? "not a replay (expected '" + std::string(expected.expected) + "')"
                    : why.empty() ? "bad header line (expected '" + std::string(expected.expected) + "')"
                                  : "bad " + std::string(expected.name) + " line: " + why);
    return false;
  }
  return true;
}

// Checks what a line's value means beyond its spelling.
bool CheckHeaderValue(Value value, int number, std::string_view source, int format,
                      const ReplayHeader& header, std::string& error) {
  // A format outside 1 to 4 is refused here, before LinesOf chooses header lines by it.
  if (value == Value::kFormat && (format < kLibcReplayFormat || format > kSignedReplayFormat)) {
    error = Located(source, number, "replay format " + std::to_string(format) +
                                        ", this game reads formats 1 to 4");
    return false;
  }
  if (value == Value::kFormat && IsSignedFormat(format) && !SigningAvailable()) {
    error = Located(source, number, "a signed replay, which this build of the game cannot check");
    return false;
  }
  if (value == Value::kGame && header.game != GameVersion()) {
    error = Located(source, number, "recorded by version " + header.game +
                                        " of the game, this is version " + GameVersion());
    return false;
  }
  if (value == Value::kSeed && IsSignedFormat(format) &&
      header.seed != DerivedSeed(header.key, header.nonce)) {
    error = Located(source, number, "the seed is not the one this key and nonce give (" +
                                        std::to_string(DerivedSeed(header.key, header.nonce)) + ")");
    return false;
  }
  return true;
}

// The checkpoint lines of a signed header, frames / 600 of them in order.
bool ReadCheckpoints(Lines& lines, std::string_view source, ReplayHeader& header, std::string& error) {
  // Frames 5400 gives 9 lines, "# checkpoint 600 0x…" through "# checkpoint 5400 0x…"; 599 frames
  // gives none, since integer division rounds down.
  const std::int64_t count = header.frames / kCheckpointFrames;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::string prefix = "# checkpoint " + std::to_string((i + 1) * kCheckpointFrames) + " ";
    std::string_view line;
    std::uint64_t hash = 0;
    const bool got = lines.Next(line);
    if (!got || !line.starts_with(prefix) || !ParseHash(line.substr(prefix.size()), hash)) {
      const int number = got ? lines.Number() : lines.Number() + 1;
      error = Located(source, number, "bad checkpoint line (expected '" + prefix +
                                          "0x followed by 16 hex digits')");
      return false;
    }
    header.checkpoints.push_back(hash);
  }
  return true;
}

// The signed part of a signed file and its last line, which must be the
// signature by the header's key over every byte before it.
bool CheckSignature(std::string_view text, std::string_view source, const PublicKey& key,
                    std::string_view& signedPart, std::string& error) {
  int lastNumber = 0;
  std::size_t lastStart = 0;
  // Counts lines and finds where the last one starts. Text ending in a newline stops with `at`
  // equal to its size, so the final newline-terminated line is the last. Text without a final
  // newline breaks out at its unterminated tail.
  for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    ++lastNumber;
    lastStart = at;
    if (text.find('\n', at) == std::string_view::npos) break;
  }
  std::string_view last = text.substr(lastStart);
  Signature signature{};
  // The last line must end in a newline and carry the signature's hex between the prefix and that
  // newline; a file cut anywhere, or with bytes after the signature line, fails here.
  if (!last.ends_with('\n') || !last.starts_with(kSignaturePrefix) ||
      !ParseHex(last.substr(std::string_view(kSignaturePrefix).size(),
                            last.size() - 1 - std::string_view(kSignaturePrefix).size()),
                signature)) {
    error = Located(source, lastNumber,
                    "the last line is not the signature (expected '# signature' and 128 hex digits "
                    "ending the file): the file is cut short or was changed");
    return false;
  }
  // Everything before the signature line, which is exactly the text SignedReplayText signed.
  signedPart = text.substr(0, lastStart);
  if (!SignatureHolds(key, signedPart, signature)) {
    error = Located(source, lastNumber,
                    "bad signature: the file was changed after it was signed, or signed by another key");
    return false;
  }
  return true;
}

}  // namespace

std::string HashesText(const std::vector<std::uint64_t>& checkpoints, std::uint64_t stateHash) {
  std::string text;
  for (std::size_t i = 0; i < checkpoints.size(); ++i) {
    // Numbered like SignedReplayText's checkpoint lines but without "# ": two checkpoints give
    // lines for 600 and 1200, then the state hash line.
    text += "checkpoint " + std::to_string(static_cast<std::int64_t>(i + 1) * kCheckpointFrames) + " " +
            HashText(checkpoints[i]) + "\n";
  }
  return text + "state hash " + HashText(stateHash) + "\n";
}

std::string ReplayText(const ReplayHeader& header, const InputScript& script) {
  return HeaderText(header) + RunsText(script);
}

std::string SignedReplayText(const ReplayHeader& header, const InputScript& script,
                             const PlayerKey& key) {
  ReplayHeader signedHeader = header;
  // The written key is always the signer's, so on reading the signature checks against the
  // header's own key.
  signedHeader.key = key.publicKey;
  std::string text = HeaderText(signedHeader);
  for (std::size_t i = 0; i < header.checkpoints.size(); ++i) {
    text += "# checkpoint " + std::to_string(static_cast<std::int64_t>(i + 1) * kCheckpointFrames) +
            " " + HashText(header.checkpoints[i]) + "\n";
  }
  text += RunsText(script);
  // The signature covers everything in `text` so far (header, checkpoints and runs), the same
  // bytes CheckSignature takes back out as the signed part.
  text += kSignaturePrefix + HexText(Sign(key, text)) + "\n";
  return text;
}

bool ParseReplay(std::string_view text, std::string_view source, Replay& replay, std::string& error) {
  // Parsing into a local and moving it out only at the end leaves `replay` untouched on every
  // failure.
  Replay parsed;
  int format = 0;
  Lines lines(text);
  // The format line is read alone first because the format decides which header lines follow;
  // subspan(1) below skips it.
  if (!ReadHeaderLine(lines, kFormatLine, source, format, parsed.header, error) ||
      !CheckHeaderValue(Value::kFormat, 1, source, format, parsed.header, error)) {
    return false;
  }
  parsed.header.format = format;
  const bool isSigned = IsSignedFormat(format);
  for (const HeaderLine& expected : LinesOf(format).subspan(1)) {
    if (!ReadHeaderLine(lines, expected, source, format, parsed.header, error) ||
        !CheckHeaderValue(expected.value, lines.Number(), source, format, parsed.header, error)) {
      return false;
    }
  }
  // An unsigned file's script is the whole text; a signed one is narrowed to before the signature
  // line. Header lines stay in the script, so ParseInputScript's line numbers match the file.
  std::string_view script = text;
  if (isSigned && (!ReadCheckpoints(lines, source, parsed.header, error) ||
                   !CheckSignature(text, source, parsed.header.key, script, error))) {
    return false;
  }
  // The header is comments to the script, so the lines keep their numbers.
  if (!ParseInputScript(script, source, parsed.script, error)) return false;
  replay = std::move(parsed);
  return true;
}
