// The angel over whole runs of the simulator: a game from the title through
// every charge band to the bullets that end it and the record they leave, and
// shots in flight drawn where they should be and repeated byte for byte.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/game_events.h"
#include "sim/sim_process.h"

namespace {

using nlohmann::json;
using simtest::JsonLines;
using simtest::Sandbox;
using simtest::Effect;
using simtest::kBeamSound;
using simtest::kExtendSound;
using simtest::kGameTune;
using simtest::kJingle;
using simtest::kLanceSound;
using simtest::kLastLifeSound;
using simtest::kLevelSound;
using simtest::kLifeLostSound;
using simtest::kPickupSound;
using simtest::kRecordName;
using simtest::kSpreadSound;
using simtest::kStartSound;
using simtest::kTapSound;
using simtest::RecordText;

// The game's own eight-digit pi: headings are fractions of it.
constexpr double kPi = 3.14159265;

// An input script written run by run, which knows the frame number each run
// starts at, and the sound calls expected in each frame.
class Plan {
 public:
  // `count` frames holding `keys`; returns the first of them.
  int Hold(int count, const std::string& keys) {
    const int first = frames_;
    script_ += std::to_string(count) + " " + keys + "\n";
    frames_ += count;
    return first;
  }

  // Z held, with `keys` besides, for `held` frames and let go in the next
  // frame, which holds `releaseKeys`; returns that frame. The level sound is
  // expected in the frames where the count reaches 30, 60 and 90.
  int Charge(int held, const std::string& keys, const std::string& releaseKeys) {
    const int first = Hold(held, keys + "Z");
    for (int level : {30, 60, 90}) {
      if (level <= held) Expect(first + level - 1, kLevelSound);
    }
    return Hold(1, releaseKeys);
  }

  void Expect(int frame, const json& call) { sounds_[frame].push_back(call); }

  const std::string& script() const { return script_; }
  int frames() const { return frames_; }
  const std::map<int, json>& sounds() const { return sounds_; }

 private:
  std::string script_;
  int frames_ = 0;
  std::map<int, json> sounds_;
};

// The frames of an events output that made a sound call other than
// `ignored`, with those calls.
std::map<int, json> SoundsByFrame(const std::string& events, const json& ignored = nullptr) {
  std::map<int, json> sounds;
  for (const json& line : JsonLines(events)) {
    for (const json& call : line["calls"]) {
      if (call != ignored) sounds[line["frame"].get<int>()].push_back(call);
    }
  }
  return sounds;
}

json DumpOf(const simtest::Outcome& outcome) {
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  return json::parse(outcome.out);
}

// Keeps the waves out of a stretch of play: the enemies on the field are taken
// away but for one of the kind that never fires, standing still out of sight
// and out of every shot's way, so the field is never empty and the next wave
// is a whole period, 299 frames, away.
void HoldWavesOff(json& state) {
  constexpr int kStandIn = 63;
  json enemies = json::array();
  for (const json& enemy : state["EnemyPool"]) {
    if (enemy["slot"] != kStandIn) enemies.push_back({{"slot", enemy["slot"]}, {"kind", 0}});
  }
  enemies.push_back({{"slot", kStandIn}, {"kind", 1}, {"hp", 1}, {"x", 800.0}, {"y", -60.0},
                     {"speed", 0.0}});
  state["EnemyPool"] = enemies;
  state["progressTimer"] = 1;
}

// Runs one part of a game from the title, or from `state` when it is given,
// checks that it made exactly the plan's sounds, and returns its dump.
json PlayPart(const Sandbox& box, const std::string& name, const Plan& plan,
              const json& state = nullptr) {
  std::vector<std::string> args = {"--input", name + ".txt", "--events", name + ".jsonl",
                                   "--dump", "-"};
  box.Write(name + ".txt", plan.script());
  if (!state.is_null()) {
    box.Write(name + "-state.json", state.dump());
    args.insert(args.end(), {"--state", name + "-state.json"});
  }
  const json dump = DumpOf(box.Run(args));
  EXPECT_EQ(SoundsByFrame(box.Read(name + ".jsonl")), plan.sounds()) << name;
  return dump;
}

json EnemyBullet(int slot, double x, double y) {
  return {{"slot", slot}, {"kind", 1}, {"x", x}, {"y", y}, {"heading", 0.0},
          {"speed", 0.0}, {"age", 1},  {"damage", 1}};
}

TEST(AngelRun, AWholeGameFromTheTitleToTheRecordFile) {
  Sandbox box;

  // From the title: Z starts the game and is held on into play, where the
  // starting frame does not count, so a release after 29 more frames still
  // makes a tap. The first wave comes with the first frame of play; none of
  // its kinds fires this young, and the game is parted here, Z still held, so
  // that the rest can be played with the waves held off.
  Plan title;
  title.Hold(1, "-");
  const int start = title.Hold(1, "Z");
  title.Expect(start, kStartSound);
  title.Expect(start, kGameTune);
  title.Hold(29, "RZ");  // flying right
  json state = PlayPart(box, "title", title);
  EXPECT_EQ(state["chargeFrames"], 29);

  // The tap, then one hold at each band's edge: 30 a lance, 90 a spread, 91 a
  // beam.
  Plan charges;
  charges.Expect(charges.Hold(1, "R"), kTapSound);
  charges.Expect(charges.Charge(30, "D", "-"), kLanceSound);  // flying down
  charges.Expect(charges.Charge(90, "", "-"), kSpreadSound);
  charges.Expect(charges.Charge(91, "", "-"), kBeamSound);
  charges.Hold(20, "U");  // and up, while the last arrows leave the field
  HoldWavesOff(state);
  const json flown = PlayPart(box, "charges", charges, state);
  EXPECT_EQ(flown["scene"], 1);
  EXPECT_EQ(flown["lives"], 2);
  EXPECT_EQ(flown["chargeFrames"], 0);
  EXPECT_EQ(flown["ProjectilePool"], json::array());
  // 80 + 30 x 6 to the right, 240 + 30 x 6 - 20 x 6 down; the turns of pi/2
  // leave a hair of sideways drift.
  EXPECT_NEAR(flown["playerX"].get<double>(), 260.0, 1e-6);
  EXPECT_NEAR(flown["playerY"].get<double>(), 300.0, 1e-6);
  EXPECT_FALSE(box.Exists(kRecordName));

  // The game goes on from there with a score and bullets that stand still.
  // The first lies 50 pixels ahead on the angel's line: exactly 8 pixels away
  // after 7 frames of flight, which misses, and 2 after 8, which hits. The
  // next two lie within 8 pixels of where the angel stops; they overlap it
  // together when the invincibility ends 120 frames later, and cost one life
  // between them, then the last life 120 frames after that. The last three
  // are exactly 8 pixels behind the angel where it sets off, and above and
  // below it after its first step, and never hit.
  const double x = flown["playerX"];
  const double y = flown["playerY"];
  state = flown;
  HoldWavesOff(state);
  // A score as a long game leaves it, with the extra lives it bought already
  // paid: the next threshold, the 16th, is 1,360,000.
  state["score"] = 1234560;
  state["nextExtendScore"] = 1360000;
  state["extendCount"] = 15;
  state["ProjectilePool"] = json::array(
      {EnemyBullet(0, x + 50, y), EnemyBullet(1, x + 120 + 5, y - 7.5),
       EnemyBullet(2, x + 120 - 7.9, y + 7.9), EnemyBullet(3, x - 8, y),
       EnemyBullet(4, x + 6, y - 8), EnemyBullet(5, x + 6, y + 8)});
  box.Write("end-state.json", state.dump());

  Plan end;
  end.Hold(20, "R");
  end.Expect(8, kLifeLostSound);
  end.Expect(128, kLifeLostSound);
  const int lastHit = 248;
  end.Hold(lastHit - end.frames(), "-");
  end.Hold(1, "-");
  end.Expect(lastHit, kLastLifeSound);
  end.Expect(lastHit, kJingle);
  // The falling angel is neither steered nor charged, and a release during
  // the fall fires nothing. Z is let go before the game-over screen, which a
  // held Z would leave at once.
  end.Hold(119, "RZ");
  end.Hold(12, "-");
  box.Write("end.txt", end.script());
  const std::vector<std::string> args = {"--input", "end.txt", "--state", "end-state.json"};
  auto after = [&](int frames) {
    std::vector<std::string> cut = args;
    cut.insert(cut.end(), {"--frames", std::to_string(frames), "--dump", "-"});
    return DumpOf(box.Run(cut));
  };

  const json beforeLastHit = after(lastHit);
  EXPECT_EQ(beforeLastHit["lives"], 0);
  EXPECT_FALSE(box.Exists(kRecordName));

  // The record is written by the last hit itself, long before the game-over
  // screen.
  const json lastHitFrame = after(lastHit + 1);
  EXPECT_EQ(lastHitFrame["lives"], -1);
  EXPECT_EQ(lastHitFrame["scene"], 1);
  EXPECT_EQ(box.Read(kRecordName), RecordText("1234560"));

  const json stillFalling = after(lastHit + 120);
  EXPECT_EQ(stillFalling["scene"], 1);
  EXPECT_EQ(stillFalling["invincibleTimer"], 120);
  const json gameOver = after(lastHit + 121);
  EXPECT_EQ(gameOver["scene"], 2);
  EXPECT_EQ(gameOver["invincibleTimer"], 0);

  std::vector<std::string> whole = args;
  whole.insert(whole.end(), {"--events", "end.jsonl", "--dump", "end.json"});
  const auto ended = box.Run(whole);
  ASSERT_EQ(ended.exitCode, 0) << ended.err;
  // A period after the stand-in took over, a wave comes during the fall and
  // may fire at the angel, which cannot be hit then; its sound is left out.
  EXPECT_EQ(SoundsByFrame(box.Read("end.jsonl"), Effect("puu35")), end.sounds());
  const json last = json::parse(box.Read("end.json"));
  EXPECT_EQ(last["scene"], 2);
  EXPECT_EQ(last["lives"], -1);
  EXPECT_EQ(last["chargeFrames"], 0);
  EXPECT_EQ(last["score"], 1234560);
  // Motion runs in every frame from the last hit's on, game-over frames too:
  // straight down, 2 pixels a frame, with no bottom edge to stop it.
  const int fallFrames = end.frames() - lastHit;
  EXPECT_DOUBLE_EQ(last["playerY"].get<double>(), y + 2.0 * fallFrames);
  EXPECT_NEAR(last["playerX"].get<double>(), x + 120, 1e-6);
  // The bullets were never freed by their hits.
  std::vector<int> slots;
  for (const json& p : last["ProjectilePool"]) {
    if (p["slot"] < 6) slots.push_back(p["slot"].get<int>());
  }
  EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3, 4, 5}));

  // Beside the record nothing is made: no temporary file is left behind.
  const std::set<std::string> files = {
      "title.txt", "title.jsonl", "charges.txt",    "charges.jsonl", "charges-state.json",
      "end.txt",   "end.jsonl",   "end-state.json", "end.json",      kRecordName};
  EXPECT_EQ(box.Listing(), files);
}

// A game in progress with an enemy bullet drifting down-left across the field,
// the waves held off, and the angel off whole pixels so that every shot starts
// at its truncation (100, 200).
std::string FlightState() {
  json state = json::parse(R"({
    "scene": 1, "lives": 2, "playerX": 100.75, "playerY": 200.5,
    "ProjectilePool": [{"slot": 5, "kind": 1, "x": 600, "y": 100, "heading": 2.35619449,
                        "speed": 3, "age": 1, "damage": 1}]
  })");
  HoldWavesOff(state);
  return state.dump();
}

// A tap, a spread, a beam and a lance, fired from where the angel stands.
const std::vector<std::pair<int, std::string>> kFlightScript = {
    {1, "Z"},  {1, "-"},   // frame 1: tap
    {60, "Z"}, {1, "-"},   // frame 62: spread
    {91, "Z"}, {1, "-"},   // frame 154: beam
    {30, "Z"}, {1, "-"},   // frame 185: lance
    {5, "-"},
};

std::string ScriptOf(std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) {
    text += std::to_string(kFlightScript[i].first) + " " + kFlightScript[i].second + "\n";
  }
  return text;
}

// The frame's DrawPictureRotated calls of one picture, each as [x, y, angle].
json Rotated(const json& line, const std::string& picture) {
  json found = json::array();
  for (const json& call : line["calls"]) {
    if (call[0] == "DrawPictureRotated" && call[4] == "./data/" + picture) {
      found.push_back(json::array({call[1], call[2], call[3]}));
    }
  }
  return found;
}

TEST(AngelRun, ShotsAreDrawnWhereTheyAreMadeThenWhereTheyMoved) {
  Sandbox box;
  box.Write("state.json", FlightState());
  box.Write("script.txt", ScriptOf(0, kFlightScript.size()));
  const auto outcome =
      box.Run({"--state", "state.json", "--input", "script.txt", "--draws", "--events", "-"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const auto lines = JsonLines(outcome.out);
  ASSERT_EQ(lines.size(), 191u);
  auto arrows = [&](int frame) { return Rotated(lines[frame], "allow.bmp"); };

  // The bullet is drawn before it first moves, then at its truncated place:
  // 600 - 2.12 and 100 + 2.12.
  EXPECT_EQ(Rotated(lines[0], "bullet.bmp"), json::parse("[[600, 100, 2.35619449]]"));
  EXPECT_EQ(Rotated(lines[1], "bullet.bmp"), json::parse("[[597, 102, 2.35619449]]"));

  // The tap: 24 pixels a frame from its start, drawn up to x 652 and culled
  // at 676, beyond the field's right edge at 672.
  const struct {
    int frame;
    const char* arrows;
  } tap[] = {{0, "[]"}, {1, "[[100, 200, 0.0]]"}, {2, "[[124, 200, 0.0]]"},
             {24, "[[652, 200, 0.0]]"}, {25, "[]"}};
  for (const auto& c : tap) EXPECT_EQ(arrows(c.frame), json::parse(c.arrows)) << c.frame;

  // The spread fans out in steps of pi/24 in slot order; a frame later each
  // arrow is 24 pixels along its heading (23.18 and 6.21, 23.79 and 3.13).
  json fan = json::array();
  json fanMoved = json::array();
  const int movedX[] = {123, 123, 124, 123, 123};
  const int movedY[] = {193, 196, 200, 203, 206};
  for (int i = -2; i <= 2; ++i) {
    const double heading = i * kPi / 24;
    fan.push_back(json::array({100, 200, heading}));
    fanMoved.push_back(json::array({movedX[i + 2], movedY[i + 2], heading}));
  }
  EXPECT_EQ(arrows(62), fan);
  EXPECT_EQ(arrows(63), fanMoved);

  // The beam: only the arrows made within the field are drawn, 12 pixels
  // apart up to x 664; a frame later these have moved 640 pixels out of it.
  json beam = json::array();
  for (int x = 100; x <= 672; x += 12) beam.push_back(json::array({x, 200, 0.0}));
  EXPECT_EQ(arrows(154), beam);
  EXPECT_EQ(arrows(155), json::array());

  // The lance stands 48 pixels ahead for four frames and is gone in the fifth.
  for (int frame = 185; frame <= 189; ++frame) {
    const json expected = frame < 189 ? json::parse("[[148, 200, 0.0]]") : json::array();
    EXPECT_EQ(Rotated(lines[frame], "lance.bmp"), expected) << frame;
  }
}

TEST(AngelRun, ShotsInFlightRepeatByteForByteAndResumeFromADump) {
  Sandbox box;
  box.Write("state.json", FlightState());
  box.Write("script.txt", ScriptOf(0, kFlightScript.size()));
  const std::vector<std::string> args = {"--seed",  "7",          "--state",  "state.json",
                                         "--input", "script.txt", "--draws",  "--events",
                                         "events.jsonl", "--dump", "dump.json"};
  ASSERT_EQ(box.Run(args).exitCode, 0);
  const std::string events = box.Read("events.jsonl");
  const std::string dump = box.Read("dump.json");
  ASSERT_EQ(box.Run(args).exitCode, 0);
  EXPECT_EQ(box.Read("events.jsonl"), events);
  EXPECT_EQ(box.Read("dump.json"), dump);
  // The bullet is still in flight at the end, so the dump holds it.
  EXPECT_EQ(json::parse(dump)["ProjectilePool"].size(), 1u);

  // Cut just after the spread, with its five arrows and the bullet in the
  // air: the second half, started from the first half's dump, makes the same
  // calls frame for frame and ends in the same state. The random generator's
  // position is not part of the state, so this holds only while nothing draws
  // a random number after the cut: with the waves held off nothing does.
  const std::size_t cut = 4;
  box.Write("first.txt", ScriptOf(0, cut));
  box.Write("second.txt", ScriptOf(cut, kFlightScript.size()));
  const auto first = box.Run({"--seed", "7", "--state", "state.json", "--input", "first.txt",
                              "--draws", "--events", "first.jsonl", "--dump", "middle.json"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(json::parse(box.Read("middle.json"))["ProjectilePool"].size(), 6u);
  const auto second = box.Run({"--seed", "7", "--state", "middle.json", "--input", "second.txt",
                               "--draws", "--events", "second.jsonl", "--dump", "end.json"});
  ASSERT_EQ(second.exitCode, 0) << second.err;

  std::vector<json> halves;
  for (const char* name : {"first.jsonl", "second.jsonl"}) {
    for (const json& line : JsonLines(box.Read(name))) halves.push_back(line["calls"]);
  }
  std::vector<json> whole;
  for (const json& line : JsonLines(events)) whole.push_back(line["calls"]);
  EXPECT_EQ(halves, whole);
  EXPECT_EQ(box.Read("end.json"), dump);
}

}  // namespace
