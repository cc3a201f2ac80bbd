/*
 * Parses the note words of a pattern body into timed PatternNotes. ReadLine splits each line with
 * Words and handles each word as a bar check, a dynamic mark, or a note, chord or rest with an
 * optional length and marks. Key resolves names and Length resolves lengths into ticks. Position,
 * step and velocity live in the PatternReader across lines, so a length or dynamic carries on
 * until the next one.
 */
#include "assetgen/tune_notes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>

#include "assetgen/tune_source.h"

namespace assetgen {
namespace {

// Ticks of a whole note, which Length divides by the note value.
constexpr std::uint32_t kWhole = 4 * Tune::kTicksPerQuarter;

struct Named {
  std::string_view name;
  int value;
};

// General MIDI percussion keys, named as a drummer would call them.
constexpr Named kDrums[] = {
    {"kick2", 35},  {"kick", 36},   {"rim", 37},    {"snare", 38},   {"clap", 39},
    {"snare2", 40}, {"floor", 41},  {"hat", 42},    {"tomlo", 45},   {"pedal", 44},
    {"ohat", 46},   {"tommid", 47}, {"crash", 49},  {"tomhi", 50},   {"ride", 51},
    {"bell", 53},   {"tamb", 54},   {"splash", 55}, {"cowbell", 56}, {"crash2", 57},
    {"cabasa", 69}, {"shaker", 70}, {"clave", 75},  {"wood", 76},    {"triangle", 81},
};

// Velocities of the dynamic marks; an accent adds kAccent.
constexpr Named kDynamics[] = {
    {"pp", 36}, {"p", 50}, {"mp", 66}, {"mf", 82}, {"f", 98}, {"ff", 114},
};
constexpr int kAccent = 16;

std::optional<int> Lookup(const auto& table, std::string_view name) {
  for (const Named& entry : table) {
    if (entry.name == name) return entry.value;
  }
  return std::nullopt;
}

// c4 = 60; a letter, at most one sharp or flat, an octave -1..9.
std::optional<int> Pitch(std::string_view text) {
  static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  if (text.size() < 2 || text[0] < 'a' || text[0] > 'g') return std::nullopt;
  // c4 is 0 + 12 * 5 = 60, a4 is 9 + 60 = 69, and bb3 is 11 - 1 + 48 = 58. Results outside 0..127,
  // such as b#9 = 132, pass here and are rejected by Key.
  int key = kSemitones[text[0] - 'a'];
  std::size_t at = 1;
  if (text[at] == '#' || text[at] == 'b') {
    key += text[at] == '#' ? 1 : -1;
    ++at;
  }
  // Everything after the accidental must be a whole number, so "c#" with nothing after it fails.
  const std::optional<int> octave = WholeNumber(text.substr(at));
  if (!octave || *octave < -1 || *octave > 9) return std::nullopt;
  return key + 12 * (*octave + 1);
}

std::optional<int> Key(std::string_view name, std::string& error) {
  // Drum names are tried before pitches. An 'n' followed by a number, such as n60, gives a raw
  // MIDI key.
  std::optional<int> key = Lookup(kDrums, name);
  if (!key) key = Pitch(name);
  if (!key && name.size() > 1 && name[0] == 'n') key = WholeNumber(name.substr(1));
  if (!key || *key < 0 || *key > 127) {
    error = "unknown note '" + std::string(name) + "'";
    return std::nullopt;
  }
  return key;
}

// "4", "8.", "8t", "2+8": parts joined by '+', each a power of two from 1 to
// 64 with an optional dot or triplet mark.
std::optional<std::uint32_t> Length(std::string_view text) {
  std::uint32_t total = 0;
  while (true) {
    const std::size_t plus = text.find('+');
    std::string_view part = text.substr(0, plus);
    bool dotted = false;
    bool triplet = false;
    if (!part.empty() && part.back() == '.') {
      dotted = true;
      part.remove_suffix(1);
    } else if (!part.empty() && part.back() == 't') {
      triplet = true;
      part.remove_suffix(1);
    }
    const std::optional<int> division = WholeNumber(part);
    // The mask test keeps only powers of two: 12 & 11 is 8, so 12 fails, while 16 & 15 is 0.
    if (!division || *division < 1 || *division > 64 || (*division & (*division - 1)) != 0) {
      return std::nullopt;
    }
    // Measured in quarters: "4" is 1, "8." is 1/2 * 3/2 = 3/4, "8t" is 1/2 * 2/3 with integer
    // division, and "2+8" is 2.5.
    std::uint32_t ticks = kWhole / static_cast<std::uint32_t>(*division);
    if (dotted) ticks = ticks * 3 / 2;
    if (triplet) ticks = ticks * 2 / 3;
    total += ticks;
    if (plus == std::string_view::npos) return total;
    text.remove_prefix(plus + 1);
  }
}

// A line split at blanks, except that a chord in brackets stays one word.
bool Words(std::string_view line, std::vector<std::string>& words, std::string& error) {
  std::size_t at = 0;
  while (true) {
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    if (at == line.size()) return true;
    std::size_t end = at;
    // A chord runs from '[' to the first ']' and then on to the next blank, so "[kick hat]:8>"
    // stays one word with its length and marks.
    if (line[at] == '[') {
      end = line.find(']', at);
      if (end == std::string_view::npos) {
        error = "chord '[' is not closed on its line";
        return false;
      }
    }
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    // Words are appended; `words` is not cleared first.
    words.emplace_back(line.substr(at, end - at));
    at = end;
  }
}

}  // namespace

std::optional<int> WholeNumber(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, fault] = std::from_chars(text.data(), end, value);
  // std::from_chars accepts a leading '-' but not '+'. Any trailing character, as in "4x", gives
  // nothing.
  if (text.empty() || fault != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<int> DynamicMark(std::string_view word) {
  if (const std::optional<int> mark = Lookup(kDynamics, word)) return mark;
  // A 'v' followed by a digit is always taken as a velocity. "v200" or "v3x" gives -1 so the
  // caller can report it, while "vx" is not a mark.
  if (word.size() > 1 && word[0] == 'v' && std::isdigit(static_cast<unsigned char>(word[1]))) {
    const std::optional<int> value = WholeNumber(word.substr(1));
    return value && *value >= 1 && *value <= 127 ? *value : -1;
  }
  return std::nullopt;
}

PatternReader::PatternReader(std::uint32_t bar)
    : barLength(bar), step(Tune::kTicksPerQuarter), velocity(kMezzoForte) {}

bool PatternReader::ReadLine(std::string_view line, std::string& error) {
  std::vector<std::string> words;
  if (!Words(line, words, error)) return false;
  for (const std::string& word : words) {
    if (word == "|") {
      // Position counts from the pattern's start across all its lines, so a check passes only at a
      // whole number of bars.
      if (position % barLength != 0) {
        char text[96];
        std::snprintf(text, sizeof text, "bar check '|' falls %g quarter notes past a bar line",
                      static_cast<double>(position % barLength) / Tune::kTicksPerQuarter);
        error = text;
        return false;
      }
      continue;
    }
    if (const std::optional<int> mark = DynamicMark(word)) {
      if (*mark < 0) {
        error = "velocity '" + word + "' is not 1..127";
        return false;
      }
      // The velocity holds for every later note of the pattern until another mark.
      velocity = *mark;
      continue;
    }

    // [keys] or key, then :length, then the marks > and ~ in any order.
    std::string_view rest = word;
    std::string_view keys;
    if (rest.front() == '[') {
      const std::size_t close = rest.find(']');
      keys = rest.substr(1, close - 1);
      rest.remove_prefix(close + 1);
    } else {
      const std::size_t stop = std::min(rest.find_first_of(":>~"), rest.size());
      keys = rest.substr(0, stop);
      rest.remove_prefix(stop);
    }
    if (!rest.empty() && rest.front() == ':') {
      const std::size_t stop = std::min(rest.find_first_of(">~"), rest.size());
      const std::optional<std::uint32_t> ticks = Length(rest.substr(1, stop - 1));
      if (!ticks) {
        error = "bad length in '" + word + "'";
        return false;
      }
      // The new step also applies to the words that follow this one.
      step = *ticks;
      rest.remove_prefix(stop);
    }
    bool accent = false;
    bool legato = false;
    for (const char mark : rest) {
      // Each mark may appear once; a repeated mark or any other character is an error.
      bool& flag = mark == '>' ? accent : legato;
      if (flag || (mark != '>' && mark != '~')) {
        error = "bad marks in '" + word + "'";
        return false;
      }
      flag = true;
    }

    if (keys == "r") {
      if (accent || legato) {
        error = "a rest takes no marks: '" + word + "'";
        return false;
      }
    } else {
      std::vector<std::string> chord;
      // The chord's inside is split again, so its members may be separated by any blanks.
      if (!Words(keys, chord, error)) return false;
      if (chord.empty()) {
        error = "no note in '" + word + "'";
        return false;
      }
      const std::size_t first = notes.size();
      for (std::string_view name : chord) {
        // A chord's own member may be accented: [kick> hat].
        const bool stressed = accent || name.ends_with('>');
        if (name.ends_with('>')) name.remove_suffix(1);
        const std::optional<int> key = Key(name, error);
        if (!key) return false;
        // Only this word's notes are checked, from `first` on, so the same key in consecutive
        // words is allowed.
        for (std::size_t other = first; other < notes.size(); ++other) {
          if (notes[other].key == *key) {
            error = "key '" + std::string(name) + "' twice in '" + word + "'";
            return false;
          }
        }
        notes.push_back(
            {position, step, *key, std::min(127, velocity + (stressed ? kAccent : 0)), legato});
      }
    }
    // A note, chord or rest advances by its step, and all members of a chord share one start.
    position += step;
  }
  return true;
}

}  // namespace assetgen
