// One whole game played through the simulator by an input script, from the
// title to the record file, with no hand-made state: the angel steers and
// fires every kind of shot at the waves, gathers their coins, earns extra
// lives and then stands in the fire until the game is over. The checks read
// the events and the final dump against each other: the score is the coins
// collected, the lives follow the hits and the extra lives, the game-over
// screen comes on time, the record holds the final score, and the same run
// repeats byte for byte.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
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

struct KeyRun {
  int count;
  std::string keys;
};

// The game, played for seed 4: the waves it draws are the ones the comments
// name, so the script and the seed go together. Down held with the Z that
// starts the game begins at rank 4000, whose enemies burst into the most
// coins; the first wave is four of the kind that bursts into 60 coins and has
// 6 hit points, which a lance (8 a frame) brings down at once. Each falls to
// a lance from well within 96 pixels, so its coins are the richest tier:
// 24,000 points in all, more than the first extra life needs. The angel is
// hit on the way, which the invincibility that follows makes up for.
std::vector<KeyRun> GameScript() {
  std::vector<KeyRun> runs = {
      {1, "-"},
      {1, "DZ"},    // the start; Z is held on into play and charges from there
      {28, "URZ"},  // up and right to the top enemy's row,
      {30, "RZ"},   // and on towards it while it halts
      {1, "R"},     // the first lance
      {10, "-"},    // not charging, so its coins are drawn in
      {19, "DRZ"},  // down and right, close to the upper of the middle two
      {11, "Z"},
      {1, "-"},     // the second lance
      {13, "DZ"},   // straight down to the lower one
      {17, "Z"},
      {1, "-"},     // the third
      {19, "DLZ"},  // down and left to the bottom one
      {11, "Z"},
      {1, "-"},     // the fourth, which clears the field
      {60, "-"},    // gathering while the next wave flies in: a column of nine
                    // of one hit point, with three tougher ones behind
  };
  // Taps on the way up the column, one every other frame, from about 135
  // pixels away: the middling tier.
  for (int i = 0; i < 24; ++i) runs.insert(runs.end(), {{1, "UZ"}, {1, "U"}});
  runs.insert(runs.end(), {
      {50, "D"},    // down through the coins and up again,
      {50, "U"},    // a second extra life's worth by the end
      {30, "D"},
      {25, "-"},    // the rest of the second wave leaves; the third, five of
                    // 5 hit points in a column, comes in
      {19, "LZ"},   // back to 309 pixels from where they halt: the poorest tier
      {2, "UZ"},
      {40, "Z"},
      {1, "-"},     // a spread, whose arrows of 5 take three of them
      {27, "UZ"},   // up to the top one's row
      {64, "Z"},
      {1, "-"},     // a beam along it
      {120, "-"},   // waiting for the coins to drift over, then down through them
      {25, "D"},
      {30, "-"},
      {25, "D"},
      {560, "-"},   // standing still in the next waves' aimed fire until the
                    // last life is gone, and on to the game-over screen
  });
  return runs;
}

std::string ScriptText(const std::vector<KeyRun>& runs) {
  std::string text;
  for (const KeyRun& run : runs) text += std::to_string(run.count) + " " + run.keys + "\n";
  return text;
}

// The shot and charge-level sounds the script must make, frame by frame,
// from how long each Z is held. The frame that starts the game does not
// charge; the script lets go of Z for good before the last hit.
std::map<int, json> ShotSounds(const std::vector<KeyRun>& runs) {
  std::map<int, json> sounds;
  int frame = 0;
  bool playing = false;
  bool wasHeld = false;
  int charge = 0;
  for (const KeyRun& run : runs) {
    const bool held = run.keys.find('Z') != std::string::npos;
    for (int i = 0; i < run.count; ++i, ++frame) {
      if (!playing) {
        playing = held && !wasHeld;
      } else if (held) {
        ++charge;
        if (charge == 30 || charge == 60 || charge == 90) sounds[frame].push_back(kLevelSound);
      } else if (wasHeld) {
        const json& shot = charge >= 91   ? kBeamSound
                           : charge >= 60 ? kSpreadSound
                           : charge >= 30 ? kLanceSound
                                          : kTapSound;
        sounds[frame].push_back(shot);
        charge = 0;
      }
      wasHeld = held;
    }
  }
  return sounds;
}

int FrameCount(const std::vector<KeyRun>& runs) {
  int frames = 0;
  for (const KeyRun& run : runs) frames += run.count;
  return frames;
}

// What one frame's events show: its sound calls in order, the score and the
// hearts the heads-up display draws, whether the game-over caption is up,
// and the score popups drawn, by place and tile.
struct FrameView {
  std::vector<json> sounds;
  int hudScore = 0;
  int hudDigitsSeen = 0;
  int hearts = 0;
  bool gameOver = false;
  std::map<std::tuple<int, int, int>, int> popups;
};

constexpr int kScoreDigitsX = 96;
constexpr int kScoreDigitCount = 7;
constexpr int kFirstDigitGlyph = 7;

FrameView ViewOf(const json& line) {
  FrameView view;
  for (const json& call : line["calls"]) {
    const std::string op = call[0];
    if (op == "PlayEffect" || op == "PlayTune" || op == "StopTune") {
      view.sounds.push_back(call);
      continue;
    }
    if (op != "DrawPicture") continue;
    const int x = call[1];
    const int y = call[2];
    const std::string picture = call[3];
    if (picture == "./data/heart.bmp") {
      ++view.hearts;
    } else if (picture == "./data/score.bmp") {
      ++view.popups[{x, y, call[4].get<int>()}];
    } else if (picture == "./data/char.bmp") {
      const int glyph = call[4];
      // The score's seven digits, most significant first, along the top.
      if (y == 0 && x >= kScoreDigitsX && x < kScoreDigitsX + 16 * kScoreDigitCount) {
        view.hudScore = view.hudScore * 10 + (glyph - kFirstDigitGlyph);
        ++view.hudDigitsSeen;
      }
      // The "G" of GAME OVER.
      if (x == 248 && y == 232 && glyph == 18) view.gameOver = true;
    }
  }
  return view;
}

int Count(const std::vector<json>& sounds, const json& sound) {
  int n = 0;
  for (const json& s : sounds) n += s == sound ? 1 : 0;
  return n;
}

const std::vector<std::string> kArgs = {"--seed", "4",          "--input", "game.txt",
                                        "--draws", "--events", "game.jsonl", "--dump",
                                        "game.json"};

TEST(FullGame, ScoreLivesExtrasAndRecordAgreeOverAWholeGame) {
  Sandbox box;
  const std::vector<KeyRun> script = GameScript();
  box.Write("game.txt", ScriptText(script));
  const auto outcome = box.Run(kArgs);
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const json dump = json::parse(box.Read("game.json"));

  std::vector<FrameView> frames;
  for (const json& line : JsonLines(box.Read("game.jsonl"))) frames.push_back(ViewOf(line));
  ASSERT_EQ(static_cast<int>(frames.size()), FrameCount(script));

  // The script plays as written: every release fires the shot its hold
  // earned, and it uses all four.
  const std::set<json> shotSounds = {kTapSound, kLanceSound, kSpreadSound, kBeamSound,
                                     kLevelSound};
  std::map<int, json> shots;
  for (int f = 0; f < static_cast<int>(frames.size()); ++f) {
    for (const json& s : frames[f].sounds) {
      if (shotSounds.contains(s)) shots[f].push_back(s);
    }
  }
  const std::map<int, json> planned = ShotSounds(script);
  EXPECT_EQ(shots, planned);
  std::set<json> kinds;
  for (const auto& [f, sounds] : planned) kinds.insert(sounds.begin(), sounds.end());
  EXPECT_EQ(kinds, shotSounds);

  // The coins collected, told from the score popups. A popup stays where it
  // started, shows at timers 1, 2, 4, 5, 7, ..., 16 and is gone after, so the
  // popups already seen foretell how many show in each place in the next
  // frames; any more than that started in this frame, one per pickup sound.
  // Coins drawn in to an angel standing still are often collected on the same
  // pixel, so a place can hold several popups at once. The tiles give the
  // coins' tiers, and their values must make up what the score on the
  // display gained in that frame.
  const int kTierPoints[] = {100, 50, 10};
  int collected[3] = {0, 0, 0};
  int collectedPoints = 0;
  int previousScore = 0;
  std::map<std::tuple<int, int, int>, std::vector<int>> popupStarts;
  for (int f = 0; f < static_cast<int>(frames.size()); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const FrameView& now = frames[f];
    ASSERT_EQ(now.hudDigitsSeen, kScoreDigitCount);
    int newPopups = 0;
    int points = 0;
    for (const auto& [place, starts] : popupStarts) {
      int foreseen = 0;
      for (int first : starts) {
        const int timer = f - first + 1;
        if (timer <= 16 && timer % 3 != 0) ++foreseen;
      }
      const auto it = now.popups.find(place);
      ASSERT_GE(it == now.popups.end() ? 0 : it->second, foreseen);
    }
    for (const auto& [place, shown] : now.popups) {
      std::vector<int>& starts = popupStarts[place];
      int foreseen = 0;
      for (int first : starts) {
        const int timer = f - first + 1;
        if (timer <= 16 && timer % 3 != 0) ++foreseen;
      }
      const int started = shown - foreseen;
      const int tile = std::get<2>(place);
      ASSERT_TRUE(tile >= 0 && tile < 3) << tile;
      newPopups += started;
      points += started * kTierPoints[tile];
      collected[tile] += started;
      starts.insert(starts.end(), started, f);
    }
    EXPECT_EQ(newPopups, Count(now.sounds, kPickupSound));
    EXPECT_EQ(now.hudScore - previousScore, points);
    collectedPoints += points;
    previousScore = now.hudScore;
  }
  // Close enemies, middling ones and far ones: every tier was collected.
  EXPECT_GT(collected[0], 0);
  EXPECT_GT(collected[1], 0);
  EXPECT_GT(collected[2], 0);
  EXPECT_EQ(dump["score"], collectedPoints);
  EXPECT_EQ(frames.back().hudScore, collectedPoints);

  // The extra lives: one in each frame whose score first passes the next
  // threshold, 10,000, then 20,000 more, 30,000 more, ...
  std::vector<int> expectedExtends;
  int nextExtend = 10000;
  for (int f = 0; f < static_cast<int>(frames.size()); ++f) {
    if (frames[f].hudScore > nextExtend) {
      expectedExtends.push_back(f);
      nextExtend += (static_cast<int>(expectedExtends.size()) + 1) * 10000;
    }
  }
  std::vector<int> extends;
  for (int f = 0; f < static_cast<int>(frames.size()); ++f) {
    for (int i = 0; i < Count(frames[f].sounds, kExtendSound); ++i) extends.push_back(f);
  }
  EXPECT_EQ(extends, expectedExtends);
  ASSERT_GE(extends.size(), 1u);
  EXPECT_EQ(dump["extendCount"], static_cast<int>(extends.size()));
  EXPECT_EQ(dump["nextExtendScore"], nextExtend);

  // The lives from the sounds alone: two spare at the start, one less for
  // each hit, one more for each extra life, and the last hit with none left.
  // The hearts on the display must show the same in every frame of play.
  int start = -1;
  int lastHit = -1;
  int lives = 0;
  int hits = 0;
  for (int f = 0; f < static_cast<int>(frames.size()); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    for (const json& s : frames[f].sounds) {
      if (s == kStartSound) {
        EXPECT_EQ(start, -1);
        start = f;
        lives = 2;
      } else if (s == kLifeLostSound) {
        EXPECT_GE(lives, 1);
        --lives;
        ++hits;
      } else if (s == kExtendSound) {
        ++lives;
      } else if (s == kLastLifeSound) {
        EXPECT_EQ(lastHit, -1);
        EXPECT_EQ(lives, 0);
        lives = -1;
        lastHit = f;
      }
    }
    const bool inPlay = start >= 0 && f >= start && !frames[f].gameOver;
    EXPECT_EQ(frames[f].hearts, inPlay && lives > 0 ? lives : 0);
  }
  ASSERT_EQ(start, 1);
  ASSERT_GT(lastHit, start);
  EXPECT_GE(hits, 2);
  EXPECT_LT(extends.back(), lastHit);
  EXPECT_EQ(dump["lives"], -1);

  // The start, the jingle of the last hit, and nothing that stops the tune.
  std::map<int, json> tunes;
  for (int f = 0; f < static_cast<int>(frames.size()); ++f) {
    for (const json& s : frames[f].sounds) {
      if (s[0] != "PlayEffect" || s == kStartSound || s == kLastLifeSound) tunes[f].push_back(s);
    }
  }
  const std::map<int, json> expectedTunes = {
      {start, json::array({kStartSound, kGameTune})},
      {lastHit, json::array({kLastLifeSound, kJingle})},
  };
  EXPECT_EQ(tunes, expectedTunes);

  // The game-over screen from the 120th frame after the last hit to the end.
  for (int f = 0; f < static_cast<int>(frames.size()); ++f) {
    EXPECT_EQ(frames[f].gameOver, f >= lastHit + 120) << "frame " << f;
  }
  ASSERT_GT(static_cast<int>(frames.size()), lastHit + 120);
  EXPECT_EQ(dump["scene"], 2);
  EXPECT_EQ(dump["chargeFrames"], 0);

  // The record: the final score in the game's own text; the game that set it
  // kept as the best and the last replay; and nothing else made beside the
  // run's own files.
  EXPECT_EQ(box.Read(kRecordName), RecordText(std::to_string(collectedPoints)));
  const std::string scoreLine = "\n# score " + std::to_string(collectedPoints) + "\n";
  EXPECT_NE(box.Read("replays/best.replay").find(scoreLine), std::string::npos);
  EXPECT_EQ(box.Read("replays/last.replay"), box.Read("replays/best.replay"));
  const std::set<std::string> files = {"game.txt", "game.jsonl", "game.json", kRecordName, "replays"};
  EXPECT_EQ(box.Listing(), files);
}

// Two runs in folders of their own, neither with a record before it. The
// outputs are compared whole, without printing megabytes on a mismatch.
TEST(FullGame, TheSameGameRepeatsByteForByte) {
  Sandbox first;
  Sandbox second;
  const std::string script = ScriptText(GameScript());
  for (const Sandbox* box : {&first, &second}) {
    box->Write("game.txt", script);
    const auto outcome = box->Run(kArgs);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  }
  for (const std::string& name : std::vector<std::string>{"game.jsonl", "game.json", kRecordName}) {
    const std::string text = first.Read(name);
    EXPECT_FALSE(text.empty()) << name;
    EXPECT_TRUE(text == second.Read(name)) << name << " differs";
  }
}

}  // namespace
