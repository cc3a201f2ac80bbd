// The game's counters at the ends of int, loaded the way the simulator's
// --state loads them. A game never gets there by itself (the score is the
// only count that can grow for hours, and it saturates), but a loaded state
// may hold any int, and the game must neither wrap round nor, under the
// sanitizer build, do anything undefined: where a sum would overflow it stops
// at the end of int.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <filesystem>
#include <functional>
#include <ostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "sim/simulation.h"
#include "sim/state_json.h"
#include "support/temp_dir.h"

namespace {

using nlohmann::json;

// A game in play with the angel at (320, 240) and one idle enemy far up on
// the right, so that no wave arrives and the field never counts as cleared.
json Playing() {
  return json{{"scene", Play},      {"lives", 2},          {"playerX", 320},
              {"playerY", 240},     {"progressTimer", 1},  {"nextExtendScore", 10000},
              {"EnemyPool", json::array({{{"slot", 63}, {"kind", 1}, {"x", 800}, {"y", -50}, {"hp", 1}}})}};
}

// `base` with `changes` written over it, pools included.
json With(json base, const json& changes) {
  for (const auto& [key, value] : changes.items()) base[key] = value;
  return base;
}

struct EdgeCase {
  const char* what;
  json state;
  std::function<void(const GameState&)> check;
};

constexpr int kMax = INT_MAX;
constexpr int kMin = INT_MIN;

const EdgeCase kCases[] = {
    {"a coin collected at the top score keeps it there",
     With(Playing(), {{"score", kMax - 50}, {"nextExtendScore", kMax},
                      {"CoinPool", json::array({{{"slot", 0}, {"tier", 1}, {"x", 320}, {"y", 240}}})}}),
     [](const GameState& s) {
       EXPECT_EQ(s.score, kMax);
       EXPECT_EQ(s.lives, 2);
     }},
    {"the threshold passing the top of int stops there",
     With(Playing(), {{"score", kMax}, {"nextExtendScore", kMax - 1}, {"extendCount", 5}}),
     [](const GameState& s) {
       EXPECT_EQ(s.lives, 3);
       EXPECT_EQ(s.nextExtendScore, kMax);
       EXPECT_EQ(s.extendCount, 6);
     }},
    {"an extend count at the top makes the step as large as it gets",
     With(Playing(), {{"score", 100}, {"nextExtendScore", 0}, {"extendCount", kMax}}),
     [](const GameState& s) {
       EXPECT_EQ(s.lives, 3);
       EXPECT_EQ(s.nextExtendScore, kMax);
       EXPECT_EQ(s.extendCount, kMax);
     }},
    {"an extra life at the top of int is not one more",
     With(Playing(), {{"lives", kMax}, {"score", 1}, {"nextExtendScore", 0}}),
     [](const GameState& s) { EXPECT_EQ(s.lives, kMax); }},
    {"a threshold and a step at the bottom of int stop there",
     With(Playing(), {{"score", 0}, {"nextExtendScore", kMin}, {"extendCount", -5}}),
     [](const GameState& s) {
       EXPECT_EQ(s.nextExtendScore, kMin);
       EXPECT_EQ(s.extendCount, -4);
     }},
    {"a bullet on the angel with lives at the bottom of int",
     With(Playing(), {{"lives", kMin},
                      {"ProjectilePool", json::array({{{"slot", 0}, {"kind", EnemyBullet}, {"x", 320},
                                                       {"y", 240}, {"age", 1}}})}}),
     [](const GameState& s) {
       EXPECT_EQ(s.lives, kMin);
       EXPECT_EQ(s.invincibleTimer, 1);
     }},
    {"invincibility at the top of int ends",
     With(Playing(), {{"invincibleTimer", kMax}}),
     [](const GameState& s) {
       EXPECT_EQ(s.invincibleTimer, 0);
       EXPECT_EQ(s.scene, Play);
     }},
    {"a wave timer at the top of int pays one period",
     With(Playing(), {{"progressTimer", kMax}, {"progress", 0}}),
     [](const GameState& s) {
       EXPECT_EQ(s.progressTimer, 0);
       EXPECT_EQ(s.progress, 75);
     }},
    {"progress at the top of int is brought to the cap",
     With(Playing(), {{"progress", kMax}, {"progressTimer", 299}}),
     [](const GameState& s) { EXPECT_EQ(s.progress, 5000); }},
    {"a cleared field with progress and its timer at the bottom of int",
     json{{"scene", Play}, {"lives", 2}, {"progress", kMin}, {"progressTimer", kMin + 1}},
     [](const GameState& s) {
       EXPECT_EQ(s.progress, kMin);
       EXPECT_EQ(s.progressTimer, 0);
     }},
    {"a flash phase at the top of int rejoins its range",
     With(Playing(), {{"flashPhase", kMax}}),
     [](const GameState& s) { EXPECT_EQ(s.flashPhase, 0); }},
    {"a stage fade at the top of int ends",
     With(Playing(), {{"stage", 2}, {"progress", 2000}, {"stageFadeTimer", kMax}}),
     [](const GameState& s) { EXPECT_EQ(s.stageFadeTimer, 0); }},
    {"clouds at the ends of int scroll without wrapping",
     json{{"cloudUpperX", {kMin, kMax, 0, 72, 144, 216, 288, 360, 432, 504}},
          {"cloudLowerX", {kMin + 1, kMax, kMin + 2, 72, 144, 216, 288, 360, 432, 504}}},
     [](const GameState& s) {
       EXPECT_EQ(s.cloudUpperX[0], kMin + 720);
       EXPECT_EQ(s.cloudUpperX[1], kMax - 1);
       EXPECT_EQ(s.cloudLowerX[0], kMin + 1 + 720);
       EXPECT_EQ(s.cloudLowerX[2], kMin + 720);
     }},
    {"an arrow on an enemy with hit points at the bottom of int",
     With(Playing(), {{"EnemyPool", json::array({{{"slot", 0}, {"kind", 1}, {"x", 400}, {"y", 240}, {"hp", kMin}}})},
                      {"ProjectilePool", json::array({{{"slot", 0}, {"kind", Arrow}, {"x", 400},
                                                       {"y", 240}, {"age", 1}, {"damage", 1}}})}}),
     [](const GameState& s) {
       EXPECT_EQ(s.EnemyPool[0].hp, kMin);
       EXPECT_EQ(s.EnemyPool[0].kind, 0);  // defeated all the same
     }},
    {"damage at the bottom of int heals up to the top and no further",
     With(Playing(), {{"EnemyPool", json::array({{{"slot", 0}, {"kind", 1}, {"x", 400}, {"y", 240}, {"hp", 5}}})},
                      {"ProjectilePool", json::array({{{"slot", 0}, {"kind", Lance}, {"x", 400},
                                                       {"y", 240}, {"age", 1}, {"damage", kMin}}})}}),
     [](const GameState& s) {
       EXPECT_EQ(s.EnemyPool[0].hp, kMax);
       EXPECT_EQ(s.EnemyPool[0].kind, 1);
     }},
    {"everything far off the field is drawn without overflowing a pixel",
     With(Playing(),
          {{"playerX", 1e300}, {"playerY", -1e300}, {"playerSpeed", 1e300}, {"playerHeading", 1},
           {"EnemyPool", json::array({{{"slot", 0}, {"kind", 3}, {"x", -1e300}, {"y", 1e300}, {"hp", 5}, {"age", 139}}})},
           {"ProjectilePool", json::array({{{"slot", 0}, {"kind", Arrow}, {"x", 1e300}, {"y", 1e300}, {"age", 1},
                                            {"speed", 1e300}, {"heading", 2}}})},
           {"CoinPool", json::array({{{"slot", 0}, {"tier", 1}, {"x", -1e300}, {"y", -1e300}, {"homing", 1}}})},
           {"EffectPool", json::array({{{"slot", 0}, {"kind", DefeatRing}, {"x", 1e300}, {"y", -1e300}, {"timer", 3}},
                                       {{"slot", 1}, {"kind", ScorePopup2}, {"x", -1e300}, {"y", 1e300}, {"timer", 1}}})}}),
     [](const GameState& s) { EXPECT_EQ(s.scene, Play); }},
};

void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.what; }

class IntegerEdges : public ::testing::TestWithParam<EdgeCase> {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    // A lost game writes its record into the working folder.
    std::filesystem::current_path(work_.path());
  }
  void TearDown() override { std::filesystem::current_path(saved_); }

  // Loads the case's state and runs two frames with nothing held; the calls
  // of both.
  std::vector<headless::Call> RunFrames(sim::Session& session, const json& state) {
    std::string error;
    EXPECT_TRUE(sim::ApplyState(state, session.State(), error)) << error;
    std::vector<headless::Call> all;
    if (!session.Begin(true)) return all;
    std::vector<headless::Call> calls;
    for (int frame = 0; frame < 2; ++frame) {
      EXPECT_TRUE(session.Frame({}, calls));
      all.insert(all.end(), calls.begin(), calls.end());
      if (frame == 0) GetParam().check(session.State());
    }
    return all;
  }

 private:
  testsupport::TempDir work_;
  std::filesystem::path saved_;
};

TEST_P(IntegerEdges, StaysInRangeWithoutWrapping) {
  sim::Session session(1);
  RunFrames(session, GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(Counters, IntegerEdges, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& tested) {
                           std::string name;
                           for (const char* c = tested.param.what; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

// Hearts are drawn for every spare life, running on off the right edge, up
// to a limit no score can buy: a loaded count at the top of int must not
// draw for ever.
TEST(HeartsAtTheTopOfInt, StopAtAThousand) {
  testsupport::TempDir work;
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(work.path());
  sim::Session session(1);
  std::string error;
  ASSERT_TRUE(sim::ApplyState(With(Playing(), {{"lives", kMax}}), session.State(), error)) << error;
  ASSERT_TRUE(session.Begin(true));
  std::vector<headless::Call> calls;
  ASSERT_TRUE(session.Frame({}, calls));
  int hearts = 0;
  int lastX = -1;
  for (const headless::Call& call : calls) {
    if (call.op == headless::Op::DrawPicture && call.file == "./data/heart.bmp") {
      ++hearts;
      lastX = call.ints[0];
    }
  }
  EXPECT_EQ(hearts, 1000);
  EXPECT_EQ(lastX, 16 * 999);
  std::filesystem::current_path(saved);
}

}  // namespace
