/*
 * Parses a tune's text into a Tune in two phases. Reader::Read walks the lines, strips comments,
 * and sends each line to Directive, to the open pattern block's PatternReader, or to SectionLine.
 * Along the way it collects track settings, patterns, sections and the play list. Arrange then
 * lays the played sections end to end and expands each section part's pattern uses into notes on
 * its track, applying shift, transpose, loudness and gate. Patterns, tracks and sections are
 * looked up by name only in Arrange, so they may be defined before or after their uses. Every
 * error carries the file name and a line number.
 */
#include "assetgen/tune_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>

#include "assetgen/tune_notes.h"

namespace assetgen {
namespace {

// A track as the tune will hold it, plus the gate that PlacePart applies to each note's length.
struct TrackSettings {
  TuneTrack track;
  int gate;  // percent of a note's step that it sounds
};

struct Pattern {
  std::uint32_t length;
  std::vector<PatternNote> notes;
};

// One use of a pattern in a section line: name+shift*repeats, under the
// dynamic mark last seen on that line.
struct PatternUse {
  std::string name;
  int shift;
  int repeats;
  int loudness;  // added to every velocity: the mark's distance from mf
};

struct SectionPart {
  int line;
  std::string track;
  std::vector<PatternUse> uses;
};

struct Section {
  int bars;
  std::vector<SectionPart> parts;
};

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (true) {
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    if (at == line.size()) return words;
    std::size_t end = at;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    words.push_back(line.substr(at, end - at));
    at = end;
  }
}

// '#' starts a comment only at the start of a word, since f#4 is a note.
std::string_view WithoutComment(std::string_view line) {
  for (std::size_t at = 0; at < line.size(); ++at) {
    // "f#4" keeps its '#', but in "c4 # riff" the '#' follows a blank and the line is cut there.
    if (line[at] == '#' && (at == 0 || std::isspace(static_cast<unsigned char>(line[at - 1])))) {
      return line.substr(0, at);
    }
  }
  return line;
}

// True for a non-empty run of letters, digits and underscores, which pattern, section and track
// names must be.
bool IsName(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

std::string Quarters(std::uint32_t ticks) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(ticks) / Tune::kTicksPerQuarter);
  return text;
}

// Holds everything gathered from one file. Read is called once, and the fileName, tune and error
// references must outlive the Reader, as they do inside ParseTune.
class Reader {
 public:
  Reader(const std::string& fileName, Tune& tune, std::string& error)
      : fileName_(fileName), tune_(tune), error_(error) {}

  bool Read(std::string_view text);

 private:
  // Writes "file:line: message" into the caller's error and returns false, so callers can return
  // Fail(...) directly.
  bool Fail(int line, const std::string& message) {
    error_ = fileName_ + ":" + std::to_string(line) + ": " + message;
    return false;
  }
  bool EndBlock();
  bool Directive(int line, const std::vector<std::string_view>& words);
  bool Track(int line, const std::vector<std::string_view>& words);
  bool SectionLine(int line, std::string_view text);
  bool Arrange();
  // Ticks per bar are beatsPerBar times the beat unit's length; 6/8 gives six eighths, three
  // quarters.
  std::uint32_t BarLength() const {
    return static_cast<std::uint32_t>(tune_.beatsPerBar *
                                      (4 * Tune::kTicksPerQuarter / tune_.beatUnit));
  }
  bool PlacePart(const SectionPart& part, std::uint32_t offset, std::uint32_t sectionLength);

  const std::string& fileName_;
  Tune& tune_;
  std::string& error_;

  int lines_ = 0;  // in the whole file, for what is missing at its end
  // Read only in Arrange and applied to every non-drum note, so the last transpose line counts for
  // the whole tune.
  int transpose_ = 0;
  std::vector<TrackSettings> tracks_;
  std::map<std::string, Pattern, std::less<>> patterns_;
  std::map<std::string, Section, std::less<>> sections_;
  std::vector<std::pair<int, std::string>> play_;  // line, section name

  // The block being read, if any.
  enum class Block { kNone, kPattern, kSection } block_ = Block::kNone;
  std::string blockName_;
  int blockLine_ = 0;
  PatternReader pattern_{1};  // started afresh by each pattern block
};

bool Reader::Read(std::string_view text) {
  int line = 0;
  while (!text.empty()) {
    ++line;
    // A final line without a newline is read too; the loop ends once the text is used up.
    const std::size_t newline = text.find('\n');
    std::string_view content = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    // Comments are stripped before splitting, so a line holding only a comment is skipped like a
    // blank one.
    content = WithoutComment(content);
    const std::vector<std::string_view> words = Words(content);
    if (words.empty()) continue;

    // "end" closes a block only when it is alone on its line and inside a block. Outside a block
    // it falls to Directive as an unknown directive.
    if (words[0] == "end" && words.size() == 1 && block_ != Block::kNone) {
      if (!EndBlock()) return false;
    } else if (block_ == Block::kPattern) {
      std::string message;
      // Pattern lines are passed as text, not words, because their own splitter keeps bracketed
      // chords together.
      if (!pattern_.ReadLine(content, message)) return Fail(line, message);
    } else if (block_ == Block::kSection) {
      if (!SectionLine(line, content)) return false;
    } else if (!Directive(line, words)) {
      return false;
    }
  }
  lines_ = line;
  if (block_ != Block::kNone) return Fail(blockLine_, "'" + blockName_ + "' has no 'end'");
  return Arrange();
}

bool Reader::EndBlock() {
  if (block_ == Block::kPattern) {
    // A pattern's length is where its reader stopped, the sum of its steps. It need not be a whole
    // number of bars.
    if (pattern_.position == 0) return Fail(blockLine_, "pattern '" + blockName_ + "' is empty");
    patterns_[blockName_] = {pattern_.position, std::move(pattern_.notes)};
  }
  block_ = Block::kNone;
  return true;
}

bool Reader::Directive(int line, const std::vector<std::string_view>& words) {
  const std::string_view what = words[0];
  const std::size_t count = words.size();
  if (what == "title") {
    tune_.title.clear();
    // Words are joined with single spaces, so runs of blanks collapse. A bare "title" clears the
    // title.
    for (std::size_t i = 1; i < count; ++i)
      tune_.title += std::string(i > 1 ? " " : "") + std::string(words[i]);
    return true;
  }
  if (what == "tempo") {
    const std::optional<int> tempo = count == 2 ? WholeNumber(words[1]) : std::nullopt;
    if (!tempo || *tempo < 20 || *tempo > 300)
      return Fail(line, "tempo wants quarter notes a minute, 20..300");
    tune_.tempo = *tempo;
    return true;
  }
  if (what == "time") {
    const std::size_t slash = count == 2 ? words[1].find('/') : std::string_view::npos;
    const std::optional<int> beats =
        slash == std::string_view::npos ? std::nullopt : WholeNumber(words[1].substr(0, slash));
    const std::optional<int> unit =
        slash == std::string_view::npos ? std::nullopt : WholeNumber(words[1].substr(slash + 1));
    if (!beats || !unit || *beats < 1 || *beats > 16 ||
        (*unit != 1 && *unit != 2 && *unit != 4 && *unit != 8 && *unit != 16)) {
      return Fail(line, "time wants a signature such as 4/4 or 6/8");
    }
    // Patterns already read ran their bar checks against the old bar length, so the signature is
    // fixed once a pattern exists.
    if (!patterns_.empty()) return Fail(line, "time must come before the first pattern");
    tune_.beatsPerBar = *beats;
    tune_.beatUnit = *unit;
    return true;
  }
  if (what == "transpose") {
    const std::optional<int> shift = count == 2 ? WholeNumber(words[1]) : std::nullopt;
    if (!shift || *shift < -24 || *shift > 24)
      return Fail(line, "transpose wants semitones, -24..24");
    transpose_ = *shift;
    return true;
  }
  if (what == "loops") {
    if (count != 1) return Fail(line, "loops takes nothing after it");
    tune_.loops = true;
    return true;
  }
  if (what == "track") return Track(line, words);
  if (what == "pattern" || what == "section") {
    const bool isPattern = what == "pattern";
    // A short pattern may sit on one line: pattern NAME notes... end
    const bool oneLine = isPattern && count > 2 && words.back() == "end";
    const std::size_t want = isPattern ? 2 : 3;
    if ((count != want && !oneLine) || !IsName(words[1])) {
      return Fail(line, isPattern ? "pattern wants one name" : "section wants a name and bars=N");
    }
    blockName_ = std::string(words[1]);
    blockLine_ = line;
    // Patterns and sections share one name space.
    if (patterns_.contains(blockName_) || sections_.contains(blockName_)) {
      return Fail(line, "'" + blockName_ + "' is defined twice");
    }
    // Section lines mix pattern names with dynamic marks.
    if (isPattern && DynamicMark(blockName_)) {
      return Fail(line,
                  "'" + blockName_ + "' reads as a dynamic mark; give the pattern another name");
    }
    if (isPattern) {
      block_ = Block::kPattern;
      pattern_ = PatternReader(BarLength());
      if (!oneLine) return true;
      // "pattern fill kick snare end" has five words: words 2 and 3 become the body, and the block
      // closes at once.
      std::string body;
      // Rejoined with single spaces, so a chord that was split into several words comes back as
      // "[kick hat]".
      for (std::size_t i = 2; i + 1 < count; ++i) body += std::string(words[i]) + " ";
      std::string message;
      if (!pattern_.ReadLine(body, message)) return Fail(line, message);
      return EndBlock();
    }
    const std::optional<int> bars =
        words[2].starts_with("bars=") ? WholeNumber(words[2].substr(5)) : std::nullopt;
    if (!bars || *bars < 1 || *bars > 256) return Fail(line, "section wants bars=1..256");
    block_ = Block::kSection;
    // The section is created empty here so that SectionLine can add its parts under blockName_.
    sections_[blockName_] = {*bars, {}};
    return true;
  }
  if (what == "play") {
    if (count < 2) return Fail(line, "play wants section names");
    // Play lines add to one list, so several of them play in order. Each name keeps its line for
    // errors.
    for (std::size_t i = 1; i < count; ++i) play_.emplace_back(line, std::string(words[i]));
    return true;
  }
  return Fail(line, "unknown directive '" + std::string(what) + "'");
}

bool Reader::Track(int line, const std::vector<std::string_view>& words) {
  if (words.size() < 2 || !IsName(words[1])) return Fail(line, "track wants a name");
  // Channel and program start at -1 so their absence is caught below; the gate defaults to 90
  // percent.
  TrackSettings settings{{std::string(words[1]), -1, -1, 100, 64, 40, 0, {}}, 90};
  for (const TrackSettings& other : tracks_) {
    if (other.track.name == settings.track.name)
      return Fail(line, "track '" + other.track.name + "' is defined twice");
  }
  struct Field {
    std::string_view key;
    int* value;
    int low, high;
  };
  // Each setting points at the field it fills and gives its accepted range as written, 1-based for
  // channel and program. A setting given twice keeps the last value.
  const Field fields[] = {
      {"channel", &settings.track.channel, 1, 16},
      {"program", &settings.track.program, 1, 128},
      {"volume", &settings.track.volume, 0, 127},
      {"pan", &settings.track.pan, 0, 127},
      {"reverb", &settings.track.reverb, 0, 127},
      {"chorus", &settings.track.chorus, 0, 127},
      {"gate", &settings.gate, 1, 100},
  };
  for (std::size_t i = 2; i < words.size(); ++i) {
    const std::size_t equals = words[i].find('=');
    const std::string_view key = words[i].substr(0, equals);
    const Field* field = std::find_if(std::begin(fields), std::end(fields),
                                      [&](const Field& f) { return f.key == key; });
    if (equals == std::string_view::npos || field == std::end(fields)) {
      return Fail(line, "unknown track setting '" + std::string(words[i]) + "'");
    }
    const std::optional<int> value = WholeNumber(words[i].substr(equals + 1));
    if (!value || *value < field->low || *value > field->high) {
      return Fail(line, std::string(key) + " wants " + std::to_string(field->low) + ".." +
                            std::to_string(field->high));
    }
    *field->value = *value;
  }
  if (settings.track.channel < 0 || settings.track.program < 0) {
    return Fail(line, "track wants channel= and program=");
  }
  // "channel=10" is stored as 9, the channel PlacePart leaves untransposed.
  --settings.track.channel;  // as stored in the file: 0..15
  --settings.track.program;
  // Duplicate channels are checked after the conversion, so each track owns one MIDI channel.
  for (const TrackSettings& other : tracks_) {
    if (other.track.channel == settings.track.channel) {
      return Fail(line, "channel " + std::to_string(settings.track.channel + 1) +
                            " is taken by track '" + other.track.name + "'");
    }
  }
  tracks_.push_back(std::move(settings));
  return true;
}

bool Reader::SectionLine(int line, std::string_view text) {
  const std::size_t colon = text.find(':');
  // Exactly one word before the first colon names the track, and the uses follow the colon.
  const std::vector<std::string_view> head = Words(text.substr(0, colon));
  if (colon == std::string_view::npos || head.size() != 1) {
    return Fail(line, "section lines read 'track: pattern pattern ...'");
  }
  SectionPart part{line, std::string(head[0]), {}};
  int loudness = 0;
  for (const std::string_view word : Words(text.substr(colon + 1))) {
    // A mark sets the loudness for the uses after it on this line: "f" gives 98 - 82 = +16 and
    // "pp" gives 36 - 82 = -46.
    if (const std::optional<int> mark = DynamicMark(word)) {
      if (*mark < 0) return Fail(line, "velocity '" + std::string(word) + "' is not 1..127");
      loudness = *mark - kMezzoForte;
      continue;
    }
    // name, then +N or -N, then *N.
    const std::size_t star = word.find('*');
    // "riff-2*4" splits at the star into "riff-2" and repeats 4, then at the sign into the name
    // "riff" and shift -2. With no sign the shift is 0, and with no star the repeats are 1.
    const std::string_view shifted = word.substr(0, star);
    const std::size_t sign = shifted.find_first_of("+-");
    PatternUse use{std::string(shifted.substr(0, sign)), 0, 1, loudness};
    std::optional<int> shift = 0;
    if (sign != std::string_view::npos) {
      const std::string_view amount = shifted.substr(sign + 1);
      // A digit must follow the sign; without that check, WholeNumber would read "riff--3" as a
      // shift of -(-3).
      shift = !amount.empty() && std::isdigit(static_cast<unsigned char>(amount[0]))
                  ? WholeNumber(amount)
                  : std::nullopt;
      if (shift && shifted[sign] == '-') shift = -*shift;
    }
    const std::optional<int> repeats =
        star == std::string_view::npos ? 1 : WholeNumber(word.substr(star + 1));
    if (!IsName(use.name) || !shift || *shift < -48 || *shift > 48 || !repeats || *repeats < 1 ||
        *repeats > 64) {
      return Fail(line, "bad pattern use '" + std::string(word) + "' (name, +N or -N, *N)");
    }
    use.shift = *shift;
    use.repeats = *repeats;
    part.uses.push_back(std::move(use));
  }
  if (part.uses.empty()) return Fail(line, "track '" + part.track + "' plays no pattern");
  Section& section = sections_[blockName_];
  for (const SectionPart& other : section.parts) {
    if (other.track == part.track)
      return Fail(line, "track '" + part.track + "' has two lines in this section");
  }
  section.parts.push_back(std::move(part));
  return true;
}

bool Reader::PlacePart(const SectionPart& part, std::uint32_t offset, std::uint32_t sectionLength) {
  const auto settings = std::find_if(tracks_.begin(), tracks_.end(), [&](const TrackSettings& t) {
    return t.track.name == part.track;
  });
  if (settings == tracks_.end()) return Fail(part.line, "no track named '" + part.track + "'");
  TuneTrack& track = settings->track;
  // Channel 9 (channel 10 in the source) ignores the file-wide transpose, though per-use shifts
  // still apply to it.
  const int shiftAll = track.channel == 9 ? 0 : transpose_;
  std::uint32_t at = 0;
  for (const PatternUse& use : part.uses) {
    const auto found = patterns_.find(use.name);
    if (found == patterns_.end()) return Fail(part.line, "no pattern named '" + use.name + "'");
    const Pattern& pattern = found->second;
    for (int time = 0; time < use.repeats; ++time) {
      for (const PatternNote& note : pattern.notes) {
        // Every repeat is checked, so one key pushed below 0 or above 127 fails the whole tune.
        const int key = note.key + use.shift + shiftAll;
        if (key < 0 || key > 127) {
          return Fail(part.line,
                      "pattern '" + use.name + "' shifted this way leaves the MIDI keys");
        }
        // Legato notes sound for their full step. Others sound for gate percent of it, but at
        // least one tick, so a very short step with a low gate never gives a zero-length note.
        const std::uint32_t sounds =
            note.legato ? note.step
                        : std::max<std::uint32_t>(
                              1, note.step * static_cast<std::uint32_t>(settings->gate) / 100);
        // Loudness can push past the MIDI range: velocity 114 at +16 becomes 127, and 36 at -46
        // becomes 1.
        const int velocity = std::clamp(note.velocity + use.loudness, 1, 127);
        track.notes.push_back({offset + at + note.start, sounds, key, velocity});
      }
      at += pattern.length;
    }
  }
  // A part must fill its section exactly. In 4/4 a bars=2 section is 8 quarters, so a one-bar
  // pattern used *3 fails as lasting 12 quarter notes.
  if (at != sectionLength) {
    return Fail(part.line, "track '" + part.track + "' lasts " + Quarters(at) +
                               " quarter notes, the section " + Quarters(sectionLength));
  }
  return true;
}

bool Reader::Arrange() {
  if (play_.empty()) return Fail(lines_, "no 'play' line: the tune has no arrangement");
  const std::uint32_t bar = BarLength();
  std::uint32_t offset = 0;
  for (const auto& [line, name] : play_) {
    const auto found = sections_.find(name);
    if (found == sections_.end()) return Fail(line, "no section named '" + name + "'");
    const Section& section = found->second;
    const std::uint32_t length = bar * static_cast<std::uint32_t>(section.bars);
    // Each play of a section adds a marker at its start. A section played twice is placed twice,
    // and a track with no line in a section is silent there.
    tune_.markers.push_back({offset, name});
    for (const SectionPart& part : section.parts) {
      if (!PlacePart(part, offset, length)) return false;
    }
    offset += length;
  }
  tune_.length = offset;
  // Tracks keep their definition order, which becomes the order of the MIDI file's part tracks. A
  // track with no notes is still kept.
  for (TrackSettings& settings : tracks_) {
    std::stable_sort(settings.track.notes.begin(), settings.track.notes.end(),
                     [](const TuneNote& a, const TuneNote& b) { return a.start < b.start; });
    tune_.tracks.push_back(std::move(settings.track));
  }
  if (tune_.tracks.empty()) return Fail(lines_, "no track: the tune plays nothing");
  return true;
}

}  // namespace

bool ParseTune(std::string_view text, const std::string& fileName, Tune& tune, std::string& error) {
  // The Tune is reset first so that only this text fills it. After a failure it keeps whatever was
  // set before the error.
  tune = Tune();
  return Reader(fileName, tune, error).Read(text);
}

}  // namespace assetgen
