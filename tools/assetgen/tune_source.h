// The tunes' note lists: a small text format, read into a Tune that the MIDI
// writer turns into a standard MIDI file.
//
// One directive per line; '#' at the start of a word begins a comment (so f#4
// stays a note). Blocks end with `end`; names are letters, digits and '_'.
// Patterns and sections share one set of names.
//
//   title Corvanet town            name stored in the file (optional)
//   tempo 148                      quarter notes a minute (default 120)
//   time 4/4                       time signature (default 4/4)
//   transpose 2                    semitones added to every track but
//                                  channel 10's (default 0)
//   track lead channel=1 program=81 volume=100 pan=64 reverb=40 chorus=0 gate=90
//       one part on a channel of its own: 1-16 (10 is the drum kit), General MIDI
//       program 1-128 as numbered in the GM list, controller values 0-127
//       (defaults 100, 64, 40, 0) and the share of each step a note sounds,
//       in percent (default 90). Tracks are written in this order.
//   pattern NAME ... end
//       notes, one after the other, on any number of lines:
//         c5:8      C of octave 5 (c4 is middle C, MIDI key 60) for an eighth;
//                   sharps and flats as f#3, bb4; without ':' the length is
//                   the previous one (a quarter at the start of a pattern)
//         kick:16   a drum by name (see kDrums in tune_notes.cpp), n42 a raw key
//         [c4 e4 g4]:2   a chord; [kick> hat]:8 accents one of its notes
//         r:4       a rest
//         lengths   1 2 4 8 16 32 64, '.' dotted, 't' triplet, joined by '+'
//                   for ties: 2+8, 4., 8t
//         c5:4>     accented (louder); c5:4~ held the whole step (legato)
//         pp p mp mf f ff, or v1..v127   velocity of the notes that follow
//                   (mf at the start of a pattern)
//         |         bar check: must fall on a bar line of the pattern
//       A short pattern may be one line: pattern st_c r:8 [e4 g4 c5]:8 end
//       A pattern may not be named like a dynamic mark (p, f, v90...).
//   section NAME bars=8 ... end
//       what each track plays for that many bars, one line per track:
//         lead: intro_a phrase+5 p beat*3 f fill
//       a pattern name, optionally transposed (+N / -N semitones) and
//       repeated (*N); a dynamic mark makes the patterns after it on the line
//       louder or softer by its distance from mf. A track's line must fill
//       the section exactly, and a track without a line rests.
//   play intro A A B A      the arrangement: sections in order (several play
//                           lines join up); the file ends after the last bar.
//   loops                   the game plays the tune over and over, so its
//                           recording carries each pass's last echoes over
//                           the next pass's start (default: played once)
//
// Any mistake stops the reading with one line "FILE:LINE: what is wrong".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace assetgen {

struct TuneNote {
  std::uint32_t start;   // ticks from the start of the tune
  std::uint32_t length;  // ticks it sounds, at least 1
  int key;               // 0..127
  int velocity;          // 1..127
  friend bool operator==(const TuneNote&, const TuneNote&) = default;
};

struct TuneTrack {
  std::string name;
  int channel;  // 0..15; 9 is the drum kit
  int program;  // 0..127
  int volume;
  int pan;
  int reverb;
  int chorus;
  std::vector<TuneNote> notes;  // in order of start
};

struct TuneMarker {
  std::uint32_t tick;
  std::string name;
};

struct Tune {
  static constexpr int kTicksPerQuarter = 480;
  std::string title;
  int tempo = 120;  // quarter notes a minute
  int beatsPerBar = 4;
  int beatUnit = 4;          // a power of two
  std::uint32_t length = 0;  // ticks; always a whole number of bars
  bool loops = false;        // played over and over rather than once
  std::vector<TuneTrack> tracks;
  std::vector<TuneMarker> markers;  // where each section of the arrangement starts
};

// Reads `text`; `fileName` only names the source in an error.
bool ParseTune(std::string_view text, const std::string& fileName, Tune& tune, std::string& error);

}  // namespace assetgen
