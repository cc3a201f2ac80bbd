// The notes inside a tune's pattern block: pitches, drum names, lengths,
// chords, rests, dynamics and bar checks (the format is described in
// tune_source.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace assetgen {

// A decimal integer making up the whole of `text`, sign allowed.
std::optional<int> WholeNumber(std::string_view text);

// The velocity of a dynamic mark (pp p mp mf f ff, or v1..v127); nothing for
// any other word, and -1 for a 'v' number out of range.
std::optional<int> DynamicMark(std::string_view word);

// Where every pattern starts, and what a section line's marks are measured
// against.
constexpr int kMezzoForte = 82;

// A note of a pattern, timed from the pattern's start. How long it sounds
// depends on the track that plays it, so only its step is kept here.
struct PatternNote {
  std::uint32_t start;
  std::uint32_t step;
  int key;
  int velocity;
  bool legato;  // sounds for the whole step, whatever the track's gate
};

// What carries over from one note to the next while a pattern is read.
struct PatternReader {
  std::uint32_t barLength;  // ticks, for the '|' checks
  std::uint32_t position = 0;
  std::uint32_t step;
  int velocity;
  std::vector<PatternNote> notes;

  explicit PatternReader(std::uint32_t barLength);
  // Reads one line of the pattern's body; on a mistake returns false with
  // `error` saying what (without file or line).
  bool ReadLine(std::string_view line, std::string& error);
};

}  // namespace assetgen
