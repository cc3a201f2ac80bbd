/*
 * Turns a script's text into runs of held input and hands them back one frame at a time.
 * ParseInputScript cuts each line at '#', splits it into words, and needs exactly a count and a
 * key word. It builds into a local script that replaces the caller's only once every line has
 * passed. ScriptCursor keeps an index into the runs and how many frames of the current run it has
 * handed out. Length sums the counts; each count is at most the int32 maximum, so the int64 total
 * stays far from overflow.
 */
#include "replay/input_script.h"

#include <limits>

#include "platform/platform.h"
#include "replay/decimal.h"

namespace {

// A run longer than this is surely a typo; it also keeps the total of any
// realistic script far from overflowing.
constexpr std::int64_t kMaxRunFrames = std::numeric_limits<std::int32_t>::max();

std::string Located(std::string_view source, int line, std::string_view problem) {
  return std::string(source) + ":" + std::to_string(line) + ": " + std::string(problem);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Splits a line (its comment already cut) into whitespace-separated words.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  // Each pass skips blanks, then takes one stretch of non-blanks; trailing blanks end the loop
  // without pushing an empty word.
  while (i < line.size()) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsSpace(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// ParseDecimal already refuses signs, so the lower bound only rejects 0: "0 Z" fails here, which
// keeps every parsed run at least one frame long.
bool ParseCount(std::string_view word, std::int64_t& count) {
  return ParseDecimal(word, count) && count >= 1 && count <= kMaxRunFrames;
}

// Applies one key letter; false if the letter is not a key.
bool AddKey(char letter, FrameInput& input) {
  switch (letter) {
    case 'U': input.padBits |= kPadUp; return true;
    case 'D': input.padBits |= kPadDown; return true;
    case 'L': input.padBits |= kPadLeft; return true;
    case 'R': input.padBits |= kPadRight; return true;
    case 'Z': input.padBits |= kPadZ; return true;
    case 'X': input.padBits |= kPadX; return true;
    case 'Q': input.padBits |= kPadQ; return true;
    case 'E': input.escapeDown = true; return true;
    case 'W': input.closeWindow = true; return true;
    default: return false;
  }
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

std::int64_t InputScript::Length() const {
  std::int64_t frames = 0;
  for (const ScriptRun& run : runs) frames += run.count;
  return frames;
}

bool ParseInputScript(std::string_view text, std::string_view source, InputScript& script,
                      std::string& error) {
  InputScript parsed;
  int lineNumber = 0;
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    // On a last line with no newline, lineEnd + 1 passes text.size() and simply ends the loop; a
    // final newline adds no extra empty line.
    lineStart = lineEnd + 1;
    ++lineNumber;

    // With no '#', find gives npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) continue;

    ScriptRun run;
    if (!ParseCount(words[0], run.count)) {
      error = Located(source, lineNumber,
                      "bad count " + Quoted(words[0]) + " (expected a whole number 1.." +
                          std::to_string(kMaxRunFrames) + ")");
      return false;
    }
    if (words.size() < 2) {
      error = Located(source, lineNumber, "missing keys after the count (use '-' for none)");
      return false;
    }
    if (words.size() > 2) {
      error = Located(source, lineNumber, "unexpected " + Quoted(words[2]) + " after the keys");
      return false;
    }
    const std::string_view keys = words[1];
    if (keys != "-") {
      for (std::size_t i = 0; i < keys.size(); ++i) {
        const char letter = keys[i];
        // find returns the first occurrence, so a later copy of a letter finds an earlier index:
        // in "ZUZ" the Z at 2 finds 0 and is refused.
        if (keys.find(letter) != i) {
          error = Located(source, lineNumber, "key letter " + Quoted(keys.substr(i, 1)) +
                                                  " repeated in " + Quoted(keys));
          return false;
        }
        if (!AddKey(letter, run.input)) {
          error = Located(source, lineNumber,
                          "unknown key letter " + Quoted(keys.substr(i, 1)) + " in " +
                              Quoted(keys) + " (expected '-' or letters of UDLRZXQEW)");
          return false;
        }
      }
    }
    parsed.runs.push_back(run);
  }
  script = std::move(parsed);
  return true;
}

FrameInput ScriptCursor::Next() {
  // Skips runs already used up. Parsed counts are at least 1, so this moves past at most one run,
  // but the loop also copes with runs of count 0 in a script built in code.
  while (run_ < script_.runs.size() && usedInRun_ >= script_.runs[run_].count) {
    ++run_;
    usedInRun_ = 0;
  }
  // Past the last run, a default FrameInput: no bits, no Escape, no close.
  if (run_ == script_.runs.size()) return {};
  ++usedInRun_;
  return script_.runs[run_].input;
}

