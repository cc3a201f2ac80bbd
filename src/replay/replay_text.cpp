#include "replay/replay_text.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <utility>

#include "platform/platform.h"
#include "replay/decimal.h"
#include "replay/state_json.h"

namespace {

// One header line: its name as written after "# ", and where its value goes.
enum class Value { kFormat, kGame, kSeed, kFirstFrame, kFrames, kScore, kStateHash };
struct HeaderLine {
  const char* name;
  Value value;
  const char* expected;  // what the line should look like, for the message
};

constexpr HeaderLine kHeaderLines[] = {
    {"corvanet replay", Value::kFormat, "# corvanet replay 1"},
    {"game", Value::kGame, "# game VERSION"},
    {"seed", Value::kSeed, "# seed 0..4294967295"},
    {"first frame", Value::kFirstFrame, "# first frame NUMBER"},
    {"frames", Value::kFrames, "# frames NUMBER"},
    {"score", Value::kScore, "# score NUMBER"},
    {"state hash", Value::kStateHash, "# state hash 0x followed by 16 hex digits"},
};

bool ParseHash(std::string_view text, std::uint64_t& hash) {
  if (text.size() != 18 || !text.starts_with("0x")) return false;
  for (char c : text.substr(2)) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    if (!hex) return false;
  }
  const auto [end, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), hash, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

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
  return keys.empty() ? "-" : keys;
}

// Reads one value into `header`; false if it does not parse.
bool ReadValue(Value value, std::string_view text, int& format, ReplayHeader& header) {
  switch (value) {
    case Value::kFormat: return ParseDecimal(text, format);
    case Value::kGame:
      header.game = text;
      return !text.empty();
    case Value::kSeed: return ParseDecimal(text, header.seed);
    case Value::kFirstFrame: return ParseDecimal(text, header.firstFrame);
    case Value::kFrames: return ParseDecimal(text, header.frames);
    case Value::kScore: return ParseDecimal(text, header.score);
    case Value::kStateHash: return ParseHash(text, header.stateHash);
  }
  return false;
}

}  // namespace

const char* GameVersion() { return CORVANET_VERSION; }

std::uint64_t StateHash(const GameState& state) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const unsigned char c : StateText(state)) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string HashText(std::uint64_t hash) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIx64, hash);
  return text;
}

std::string ReplayText(const ReplayHeader& header, const InputScript& script) {
  std::string text;
  text += "# corvanet replay " + std::to_string(kReplayFormat) + "\n";
  text += "# game " + header.game + "\n";
  text += "# seed " + std::to_string(header.seed) + "\n";
  text += "# first frame " + std::to_string(header.firstFrame) + "\n";
  text += "# frames " + std::to_string(header.frames) + "\n";
  text += "# score " + std::to_string(header.score) + "\n";
  text += "# state hash " + HashText(header.stateHash) + "\n";
  for (const ScriptRun& run : script.runs) {
    text += std::to_string(run.count) + " " + Keys(run.input) + "\n";
  }
  return text;
}

bool ParseReplay(std::string_view text, std::string_view source, Replay& replay, std::string& error) {
  Replay parsed;
  int format = 0;
  std::size_t lineStart = 0;
  int lineNumber = 0;
  for (const HeaderLine& expected : kHeaderLines) {
    ++lineNumber;
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineStart >= text.size()) {
      error = Located(source, lineNumber, "the header ends early (expected '" +
                                              std::string(expected.expected) + "')");
      return false;
    }
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);

    const std::string prefix = "# " + std::string(expected.name) + " ";
    if (!line.starts_with(prefix) ||
        !ReadValue(expected.value, line.substr(prefix.size()), format, parsed.header)) {
      error = Located(source, lineNumber, lineNumber == 1 ? "not a replay (expected '" +
                                                                std::string(expected.expected) + "')"
                                                          : "bad header line (expected '" +
                                                                std::string(expected.expected) + "')");
      return false;
    }
    if (expected.value == Value::kFormat && format != kReplayFormat) {
      error = Located(source, lineNumber, "replay format " + std::to_string(format) +
                                              ", this game reads format " +
                                              std::to_string(kReplayFormat));
      return false;
    }
    if (expected.value == Value::kGame && parsed.header.game != GameVersion()) {
      error = Located(source, lineNumber, "recorded by version " + parsed.header.game +
                                              " of the game, this is version " + GameVersion());
      return false;
    }
  }
  // The header is comments to the script, so the lines keep their numbers.
  if (!ParseInputScript(text, source, parsed.script, error)) return false;
  replay = std::move(parsed);
  return true;
}
