// The two tunes the game plays, as the generator makes them from
// assets/tunes/: well-formed standard MIDI files of the right length, every
// note closed, the parts a listener expects, and a town tune that loops
// without a seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "assetgen/assetgen.h"
#include "support/temp_dir.h"
#include "tune_midi_check.h"

namespace {

namespace fs = std::filesystem;
using tunecheck::MidiEvent;
using tunecheck::MidiFile;
using tunecheck::MidiTrack;
using tunecheck::Note;

constexpr const char* kTown = "quil_town008.mid";
constexpr const char* kJingle = "quil_jingle001.mid";

struct Length {
  const char* file;
  double shortest, longest;  // seconds
};
// The town tune loops for a whole game, so it must not come round too soon;
// the jingle is a moment at the game-over screen.
const Length kLengths[] = {{kTown, 60.0, 180.0}, {kJingle, 3.0, 6.0}};

bool IsChannelEvent(const MidiEvent& event) { return event.status < 0xF0; }
bool IsNoteOn(const MidiEvent& event) {
  return (event.status & 0xF0u) == 0x90 && event.status < 0xF0 && event.data[1] > 0;
}
bool IsMeta(const MidiEvent& event, std::uint8_t type) {
  return event.status == 0xFF && event.metaType == type;
}

const MidiEvent* FindMeta(const MidiTrack& track, std::uint8_t type) {
  for (const MidiEvent& event : track.events) {
    if (IsMeta(event, type)) return &event;
  }
  return nullptr;
}

// Ticks in one bar, from the conductor's time signature.
std::uint32_t BarTicks(const MidiFile& file) {
  const MidiEvent* signature = FindMeta(file.tracks[0], 0x58);
  if (signature == nullptr || signature->data.size() != 4) return 0;
  return signature->data[0] * (4 * file.division >> signature->data[1]);
}

class TuneFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<testsupport::TempDir>();
    std::string error;
    generated_ =
        assetgen::WriteTunes(fs::path(CORVANET_SOURCE_DIR) / "assets", folder_->path(), error);
    problems_[""] = error;
    for (const char* name : {kTown, kJingle}) {
      std::ifstream in(folder_->path() / name, std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      std::string why;
      if (!tunecheck::ParseMidi(bytes, files_[name], why)) {
        problems_[name] = why;
        files_.erase(name);
      }
    }
  }
  static void TearDownTestSuite() {
    files_.clear();
    folder_.reset();
  }

  void SetUp() override { ASSERT_TRUE(generated_) << problems_[""]; }

  // The parsed file, or a failure naming what was wrong with it.
  static const MidiFile* File(const std::string& name) {
    const auto found = files_.find(name);
    if (found == files_.end()) {
      ADD_FAILURE() << name << " is not a readable MIDI file: " << problems_[name];
      return nullptr;
    }
    return &found->second;
  }

  static std::map<std::string, std::vector<Note>> PartNotes(const MidiFile& file) {
    std::map<std::string, std::vector<Note>> parts;
    for (std::size_t t = 1; t < file.tracks.size(); ++t) {
      std::string why;
      EXPECT_TRUE(tunecheck::PairNotes(file.tracks[t], parts[file.tracks[t].Name()], why)) << why;
    }
    return parts;
  }

  static inline std::unique_ptr<testsupport::TempDir> folder_;
  static inline bool generated_ = false;
  static inline std::map<std::string, MidiFile> files_;
  static inline std::map<std::string, std::string> problems_;
};

TEST_F(TuneFiles, AreFormatOneWithAConductorAndOneTrackPerPart) {
  for (const char* name : {kTown, kJingle}) {
    SCOPED_TRACE(name);
    const MidiFile* file = File(name);
    if (file == nullptr) continue;
    EXPECT_EQ(file->format, 1u);
    ASSERT_GE(file->tracks.size(), 4u) << "a conductor and at least three parts";

    // The conductor: tempo and time signature from the start, no notes.
    const MidiTrack& conductor = file->tracks[0];
    const MidiEvent* tempo = FindMeta(conductor, 0x51);
    const MidiEvent* signature = FindMeta(conductor, 0x58);
    ASSERT_NE(tempo, nullptr);
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(tempo->tick, 0u);
    EXPECT_EQ(tempo->data.size(), 3u);
    EXPECT_EQ(signature->tick, 0u);
    EXPECT_TRUE(std::none_of(conductor.events.begin(), conductor.events.end(), IsChannelEvent));

    // Every part: one channel, its General MIDI program chosen before it
    // plays, and all tracks ending together on a bar line.
    const std::uint32_t bar = BarTicks(*file);
    ASSERT_GT(bar, 0u);
    EXPECT_EQ(conductor.EndTick() % bar, 0u) << "the end falls inside a bar";
    std::set<int> channels;
    for (std::size_t t = 1; t < file->tracks.size(); ++t) {
      const MidiTrack& track = file->tracks[t];
      SCOPED_TRACE("track " + track.Name());
      EXPECT_EQ(track.EndTick(), conductor.EndTick());
      std::set<int> own;
      bool programmed = false;
      bool playedBeforeProgram = false;
      for (const MidiEvent& event : track.events) {
        if (!IsChannelEvent(event)) continue;
        own.insert(event.status & 0x0F);
        if ((event.status & 0xF0u) == 0xC0) programmed = true;
        if (IsNoteOn(event) && !programmed) playedBeforeProgram = true;
      }
      EXPECT_EQ(own.size(), 1u) << "a part keeps to its own channel";
      EXPECT_TRUE(programmed);
      EXPECT_FALSE(playedBeforeProgram);
      for (const int channel : own)
        EXPECT_TRUE(channels.insert(channel).second) << "channel shared by two parts";
    }
  }
}

TEST_F(TuneFiles, LastAsLongAsTheirMoment) {
  for (const Length& expected : kLengths) {
    const MidiFile* file = File(expected.file);
    if (file == nullptr) continue;
    const double seconds = tunecheck::SecondsAt(*file, file->tracks[0].EndTick());
    EXPECT_GE(seconds, expected.shortest) << expected.file;
    EXPECT_LE(seconds, expected.longest) << expected.file;
    std::printf("%s plays %.2f s\n", expected.file, seconds);
  }
}

TEST_F(TuneFiles, EveryNoteEndsInsideTheTune) {
  for (const char* name : {kTown, kJingle}) {
    SCOPED_TRACE(name);
    const MidiFile* file = File(name);
    if (file == nullptr) continue;
    std::size_t count = 0;
    for (const auto& [part, notes] : PartNotes(*file)) {
      for (const Note& note : notes) {
        EXPECT_LT(note.start, note.end) << part << ": a note with no length at tick " << note.start;
        EXPECT_LE(note.end, file->tracks[0].EndTick()) << part;
      }
      count += notes.size();
    }
    EXPECT_GT(count, 0u);
  }
}

TEST_F(TuneFiles, TownHasMelodyHarmonyBassAndDrums) {
  const MidiFile* file = File(kTown);
  ASSERT_NE(file, nullptr);
  const std::uint32_t bar = BarTicks(*file);
  ASSERT_GT(bar, 0u);
  const std::uint32_t bars = file->tracks[0].EndTick() / bar;
  std::map<std::string, std::vector<Note>> parts = PartNotes(*file);
  for (const char* part : {"melody", "harmony", "bass", "drums"}) {
    ASSERT_FALSE(parts[part].empty()) << "no " << part;
  }
  // Bars in which a part starts at least one note.
  const auto barsPlayed = [&](const std::vector<Note>& notes) {
    std::set<std::uint32_t> played;
    for (const Note& note : notes) played.insert(note.start / bar);
    return played.size();
  };

  // Drums: the General MIDI kit on channel 10, and no one else there; they
  // keep time all through.
  for (const auto& [part, notes] : parts) {
    for (const Note& note : notes) {
      EXPECT_EQ(note.channel == 9, part == "drums") << part << " on channel " << note.channel + 1;
      if (part == "drums") {
        EXPECT_TRUE(note.key >= 35 && note.key <= 81)
            << "key " << note.key << " is no GM percussion";
      }
    }
  }
  EXPECT_EQ(barsPlayed(parts["drums"]), bars);

  // Bass: low, under the whole tune.
  EXPECT_EQ(barsPlayed(parts["bass"]), bars);
  for (const Note& note : parts["bass"]) EXPECT_LT(note.key, 60) << "bass note above middle C";

  // Melody: one voice above middle C, carrying most of the tune.
  const std::vector<Note>& melody = parts["melody"];
  for (std::size_t i = 1; i < melody.size(); ++i) {
    EXPECT_LE(melody[i - 1].end, melody[i].start)
        << "melody notes overlap at tick " << melody[i].start;
  }
  for (const Note& note : melody) EXPECT_GE(note.key, 60);
  EXPECT_GE(barsPlayed(melody) * 2, bars) << "the melody rests most of the time";

  // Harmony: chords, three or more notes struck together, through the tune.
  std::map<std::uint32_t, int> struck;
  for (const Note& note : parts["harmony"]) ++struck[note.start];
  std::set<std::uint32_t> chordBars;
  for (const auto& [tick, count] : struck) {
    if (count >= 3) chordBars.insert(tick / bar);
  }
  EXPECT_EQ(chordBars.size(), bars);

  // Dynamics: the melody's velocity rises and falls, not one fixed level.
  std::set<int> levels;
  for (const Note& note : melody) levels.insert(note.velocity);
  EXPECT_GE(levels.size(), 3u);
  EXPECT_GE(*levels.rbegin() - *levels.begin(), 24);
}

TEST_F(TuneFiles, TownLoopsWithoutASeam) {
  const MidiFile* file = File(kTown);
  ASSERT_NE(file, nullptr);
  const std::uint32_t end = file->tracks[0].EndTick();
  const std::uint32_t beat = file->division;
  // Music right from the first tick, and still moving in the last beat, so
  // the wrap from the end to the start leaves no gap; and nothing sounding
  // over the end, so no note hangs into the repeat (checked above).
  bool startsAtOnce = false;
  bool movesInLastBeat = false;
  for (const auto& [part, notes] : PartNotes(*file)) {
    for (const Note& note : notes) {
      startsAtOnce = startsAtOnce || note.start == 0;
      movesInLastBeat = movesInLastBeat || note.start >= end - beat;
    }
  }
  EXPECT_TRUE(startsAtOnce);
  EXPECT_TRUE(movesInLastBeat);
}

TEST(TuneMidiCheck, RejectsBrokenFiles) {
  // A minimal good file, and the same broken in the ways the checks exist for.
  const std::string header = std::string("MThd\0\0\0\6\0\1\0\1\1\xE0", 14);
  const std::string good =
      header + std::string("MTrk\0\0\0\x0C\0\x90\x3C\x64\x60\x80\x3C\x40\0\xFF\x2F\0", 20);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"chunk longer than the file",
       header + std::string("MTrk\0\0\0\x0D\0\x90\x3C\x64\x60\x80\x3C\x40\0\xFF\x2F\0", 20)},
      {"no end of track", header + std::string("MTrk\0\0\0\x08\0\x90\x3C\x64\x60\x80\x3C\x40", 16)},
      {"data byte too large",
       header + std::string("MTrk\0\0\0\x0C\0\x90\x3C\xE4\x60\x80\x3C\x40\0\xFF\x2F\0", 20)},
      {"track count wrong", std::string("MThd\0\0\0\6\0\1\0\2\1\xE0", 14) + good.substr(14)},
      {"event cut off",
       header + std::string("MTrk\0\0\0\x0A\0\x90\x3C\x64\x60\x80\x3C\x40\0\xFF", 18)},
  };
  tunecheck::MidiFile file;
  std::string why;
  ASSERT_TRUE(tunecheck::ParseMidi(good, file, why)) << why;
  std::vector<Note> notes;
  ASSERT_TRUE(tunecheck::PairNotes(file.tracks[0], notes, why)) << why;
  EXPECT_EQ(notes.size(), 1u);
  for (const Case& c : cases) EXPECT_FALSE(tunecheck::ParseMidi(c.bytes, file, why)) << c.what;

  // A note left sounding, and a note-off for a key that is not.
  ASSERT_TRUE(tunecheck::ParseMidi(
      header + std::string("MTrk\0\0\0\x08\0\x90\x3C\x64\0\xFF\x2F\0", 16), file, why));
  EXPECT_FALSE(tunecheck::PairNotes(file.tracks[0], notes, why));
  ASSERT_TRUE(tunecheck::ParseMidi(
      header + std::string("MTrk\0\0\0\x08\0\x80\x3C\x64\0\xFF\x2F\0", 16), file, why));
  EXPECT_FALSE(tunecheck::PairNotes(file.tracks[0], notes, why));
}

}  // namespace
