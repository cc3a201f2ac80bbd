// The note-list reader and the MIDI writer behind the tunes: what a source
// says is what the file plays, and a mistake in a source stops the generator
// with one line naming the file and the line.
#include "assetgen/tune_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "assetgen/assetgen.h"
#include "assetgen/tune_midi.h"
#include "support/temp_dir.h"
#include "tune_midi_check.h"

namespace assetgen {
// How gtest shows a note in a failure.
void PrintTo(const TuneNote& note, std::ostream* out) {
  *out << "{" << note.start << ", " << note.length << ", " << note.key << ", " << note.velocity
       << "}";
}
}  // namespace assetgen

namespace {

namespace fs = std::filesystem;
using assetgen::Tune;
using assetgen::TuneNote;

// Every feature of the format once: 3/4, transpose (not on channel 10), gate,
// dotted, triplet and tied lengths, a chord with one accented note held
// legato, a sharp beside a comment, raw keys, drum names, section dynamics,
// shifted and repeated patterns, and a legato note running into the same key.
constexpr const char* kSource = R"(# a tune to test with
title Test tune
tempo 120
time 3/4
transpose 1
track lead channel=1 program=81 gate=50
track kit  channel=10 program=1 gate=100

pattern tune   # two bars
  c4:4 e4 f#4:8. r:16 |
  [c4 e4> g4]:2~ bb3:8t n60 r |
end
pattern hits  kick:4> snare:2  end
pattern one
  d5:2+8~ pp d5:8 |
end

section s bars=2
  lead: tune
  kit:  hits p hits
end
section t bars=2
  lead: f one-2*2
end
play s
play t
)";

TEST(TuneSource, ReadsNotesAsWritten) {
  Tune tune;
  std::string error;
  ASSERT_TRUE(assetgen::ParseTune(kSource, "test.tune", tune, error)) << error;
  EXPECT_EQ(tune.title, "Test tune");
  EXPECT_EQ(tune.tempo, 120);
  EXPECT_EQ(tune.beatsPerBar, 3);
  EXPECT_EQ(tune.beatUnit, 4);
  EXPECT_EQ(tune.length, 4u * 1440u);
  EXPECT_FALSE(tune.loops);
  ASSERT_EQ(tune.markers.size(), 2u);
  EXPECT_EQ(tune.markers[1].tick, 2880u);
  EXPECT_EQ(tune.markers[1].name, "t");
  ASSERT_EQ(tune.tracks.size(), 2u);

  const assetgen::TuneTrack& lead = tune.tracks[0];
  EXPECT_EQ(lead.channel, 0);
  EXPECT_EQ(lead.program, 80);
  // {start, ticks sounding, key, velocity}; a quarter is 480 ticks, the
  // gate halves every note not held legato, and everything is a semitone up.
  const std::vector<TuneNote> leadNotes = {
      {0, 240, 61, 82},     {480, 240, 65, 82},  {960, 180, 67, 82},   // c4 e4 f#4:8.
      {1440, 960, 61, 82},  {1440, 960, 65, 98}, {1440, 960, 68, 82},  // the chord
      {2400, 80, 59, 82},   {2560, 80, 61, 82},                        // bb3:8t n60
      {2880, 1200, 73, 98}, {4080, 120, 73, 52},                       // one-2 under f
      {4320, 1200, 73, 98}, {5520, 120, 73, 52},
  };
  EXPECT_EQ(lead.notes, leadNotes);

  const assetgen::TuneTrack& kit = tune.tracks[1];
  EXPECT_EQ(kit.channel, 9);
  const std::vector<TuneNote> kitNotes = {
      {0, 480, 36, 98},
      {480, 960, 38, 82},
      {1440, 480, 36, 66},
      {1920, 960, 38, 50},
  };
  EXPECT_EQ(kit.notes, kitNotes);
}

TEST(TuneMidi, FileHoldsWhatTheTuneSays) {
  Tune tune;
  std::string error;
  ASSERT_TRUE(assetgen::ParseTune(kSource, "test.tune", tune, error)) << error;
  const assetgen::Bytes bytes = assetgen::EncodeMidi(tune);
  tunecheck::MidiFile file;
  std::string why;
  ASSERT_TRUE(tunecheck::ParseMidi(std::string(bytes.begin(), bytes.end()), file, why)) << why;
  EXPECT_EQ(file.format, 1u);
  EXPECT_EQ(file.division, 480u);
  ASSERT_EQ(file.tracks.size(), 3u);
  EXPECT_EQ(file.tracks[0].Name(), "Test tune");
  EXPECT_EQ(file.tracks[1].Name(), "lead");

  // The conductor: 500000 microseconds a quarter, 3/4, a marker per section.
  std::vector<std::vector<std::uint8_t>> tempos, signatures;
  std::vector<std::pair<std::uint32_t, std::string>> markers;
  for (const tunecheck::MidiEvent& event : file.tracks[0].events) {
    if (event.status != 0xFF) continue;
    if (event.metaType == 0x51) tempos.push_back(event.data);
    if (event.metaType == 0x58) signatures.push_back(event.data);
    if (event.metaType == 0x06)
      markers.emplace_back(event.tick, std::string(event.data.begin(), event.data.end()));
  }
  EXPECT_EQ(tempos, (std::vector<std::vector<std::uint8_t>>{{0x07, 0xA1, 0x20}}));
  EXPECT_EQ(signatures, (std::vector<std::vector<std::uint8_t>>{{3, 2, 24, 8}}));
  EXPECT_EQ(markers, (std::vector<std::pair<std::uint32_t, std::string>>{{0, "s"}, {2880, "t"}}));
  EXPECT_DOUBLE_EQ(tunecheck::SecondsAt(file, file.tracks[0].EndTick()), 6.0);

  for (std::size_t t = 0; t < tune.tracks.size(); ++t) {
    const tunecheck::MidiTrack& track = file.tracks[t + 1];
    EXPECT_EQ(track.EndTick(), tune.length);
    // The program and the mixer settings come first.
    ASSERT_GE(track.events.size(), 6u);
    EXPECT_EQ(track.events[1].status, 0xC0 | tune.tracks[t].channel);
    EXPECT_EQ(track.events[1].data,
              std::vector<std::uint8_t>{static_cast<std::uint8_t>(tune.tracks[t].program)});
    std::set<int> controllers;
    for (const tunecheck::MidiEvent& event : track.events) {
      if ((event.status & 0xF0) == 0xB0) controllers.insert(event.data[0]);
    }
    EXPECT_EQ(controllers, (std::set<int>{7, 10, 91, 93}));

    // The notes pair up, even where a held note runs into the same key,
    // and are exactly the tune's.
    std::vector<tunecheck::Note> notes;
    ASSERT_TRUE(tunecheck::PairNotes(track, notes, why)) << why;
    std::vector<TuneNote> heard;
    for (const tunecheck::Note& note : notes) {
      EXPECT_EQ(note.channel, tune.tracks[t].channel);
      heard.push_back({note.start, note.end - note.start, note.key, note.velocity});
    }
    EXPECT_EQ(heard, tune.tracks[t].notes);
  }
}

struct BadSource {
  const char* text;
  int line;
  const char* says;
};

// A track, a pattern and a section that are fine, for the cases that need them.
#define GOOD_TRACK "track a channel=1 program=1\n"
#define GOOD_PATTERN "pattern pat c4:1 end\n"

const BadSource kBadSources[] = {
    {"tempo fast\n", 1, "tempo wants"},
    {"tempo 120\ntime 4/3\n", 2, "time wants"},
    {GOOD_PATTERN "time 3/4\n", 2, "before the first pattern"},
    {"transpose 30\n", 1, "transpose wants"},
    {"loops forever\n", 1, "loops takes nothing"},
    {"sing c4\n", 1, "unknown directive 'sing'"},
    {"track a channel=17 program=1\n", 1, "channel wants 1..16"},
    {"track a channel=1\n", 1, "program="},
    {"track a channel=1 program=1 loud=3\n", 1, "unknown track setting 'loud=3'"},
    {GOOD_TRACK "track b channel=1 program=2\n", 2, "channel 1 is taken by track 'a'"},
    {GOOD_TRACK "track a channel=2 program=2\n", 2, "track 'a' is defined twice"},
    {"pattern pat\n  c4:4 h4:4\nend\n", 2, "unknown note 'h4'"},
    {"pattern pat\n  c4:4\n  kick:3\nend\n", 3, "bad length in 'kick:3'"},
    {"pattern pat\n  c4:4 |\nend\n", 2, "bar check '|' falls 1 quarter notes past a bar line"},
    {"pattern pat\n  [c4 e4:4\nend\n", 2, "not closed"},
    {"pattern pat\n  [c4 c4]:4\nend\n", 2, "key 'c4' twice"},
    {"pattern pat\n  v200 c4\nend\n", 2, "velocity 'v200' is not 1..127"},
    {"pattern pat\n  r:4>\nend\n", 2, "a rest takes no marks"},
    {"pattern pat\n  c4:4>>\nend\n", 2, "bad marks"},
    {"\npattern pat\n  c4:4\n", 2, "'pat' has no 'end'"},
    {"pattern pat\nend\n", 1, "pattern 'pat' is empty"},
    {GOOD_PATTERN GOOD_PATTERN, 2, "'pat' is defined twice"},
    {"pattern mf c4:1 end\n", 1, "'mf' reads as a dynamic mark"},
    {"section s bars=0\nend\n", 1, "section wants bars=1..256"},
    {GOOD_TRACK GOOD_PATTERN "section s bars=1\n  a pat\nend\n", 4, "section lines read"},
    {GOOD_TRACK GOOD_PATTERN "section s bars=1\n  a: pat\n  a: pat\nend\n", 5,
     "track 'a' has two lines"},
    {GOOD_TRACK GOOD_PATTERN "section s bars=1\n  a: pat*0\nend\n", 4, "bad pattern use 'pat*0'"},
    {GOOD_TRACK GOOD_PATTERN "section s bars=1\n  a: pat--2\nend\n", 4, "bad pattern use 'pat--2'"},
    {GOOD_TRACK GOOD_PATTERN "section s bars=1\n  a: v0 pat\nend\n", 4, "velocity 'v0'"},
    {GOOD_TRACK GOOD_PATTERN "section s bars=1\n  a: q\nend\nplay s\n", 4, "no pattern named 'q'"},
    {GOOD_TRACK GOOD_PATTERN "section s bars=1\n  b: pat\nend\nplay s\n", 4, "no track named 'b'"},
    {GOOD_TRACK GOOD_PATTERN "section s bars=2\n  a: pat\nend\nplay s\n", 4,
     "track 'a' lasts 4 quarter notes, the section 8"},
    {GOOD_TRACK "pattern pat g9:1 end\nsection s bars=1\n  a: pat+1\nend\nplay s\n", 4,
     "leaves the MIDI keys"},
    {GOOD_TRACK GOOD_PATTERN "section s bars=1\n  a: pat\nend\nplay s\nplay t\n", 7,
     "no section named 't'"},
    {GOOD_TRACK GOOD_PATTERN "section s bars=1\n  a: pat\nend\n\n", 6, "no 'play' line"},
};

TEST(TuneSource, MistakesAreReportedWithFileAndLine) {
  for (const BadSource& bad : kBadSources) {
    SCOPED_TRACE(bad.text);
    Tune tune;
    std::string error;
    EXPECT_FALSE(assetgen::ParseTune(bad.text, "bad.tune", tune, error));
    const std::string where = "bad.tune:" + std::to_string(bad.line) + ": ";
    EXPECT_EQ(error.substr(0, where.size()), where) << error;
    EXPECT_NE(error.find(bad.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "more than one line";
  }
}

void Save(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

TEST(TuneWriter, TurnsEveryTuneSourceIntoItsMidiFile) {
  testsupport::TempDir assets;
  testsupport::TempDir data;
  fs::create_directory(assets.path() / "tunes");
  Save(assets.path() / "tunes" / "first.tune", kSource);
  Save(assets.path() / "tunes" / "second.tune", kSource);
  Save(assets.path() / "tunes" / "README.md", "not a tune");
  std::string error;
  ASSERT_TRUE(assetgen::WriteTunes(assets.path(), data.path(), error)) << error;

  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(data.path()))
    written.insert(entry.path().filename());
  EXPECT_EQ(written, (std::set<std::string>{"first.mid", "first.ogg", "second.mid", "second.ogg"}));
  std::ifstream in(data.path() / "first.mid", std::ios::binary);
  tunecheck::MidiFile file;
  std::string why;
  EXPECT_TRUE(tunecheck::ParseMidi(
      {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, file, why))
      << why;

  // `loops` changes the recording, never the MIDI file.
  Tune looped;
  ASSERT_TRUE(assetgen::ParseTune(std::string("loops\n") + kSource, "looped.tune", looped, error)) << error;
  EXPECT_TRUE(looped.loops);
  Tune once;
  ASSERT_TRUE(assetgen::ParseTune(kSource, "once.tune", once, error)) << error;
  EXPECT_EQ(assetgen::EncodeMidi(looped), assetgen::EncodeMidi(once));

  // A broken source names its own path and line.
  Save(assets.path() / "tunes" / "broken.tune", "tempo 120\n\ntempo slow\n");
  EXPECT_FALSE(assetgen::WriteTunes(assets.path(), data.path(), error));
  EXPECT_EQ(error, (assets.path() / "tunes" / "broken.tune").string() +
                       ":3: tempo wants quarter notes a minute, 20..300");

  // No tunes folder at all.
  EXPECT_FALSE(assetgen::WriteTunes(data.path(), data.path(), error));
  EXPECT_NE(error.find("cannot list"), std::string::npos) << error;
}

}  // namespace
