// The game's counters at the ends of what play can reach, loaded the way the
// simulator's --state loads them. The score, the thresholds and the counters
// that run for ever reach the top of int in long enough play; there the game
// must neither wrap round nor, under the sanitizer build, do anything
// undefined. Every other count has a range play never leaves, and a state
// outside it is refused where it enters, by the field's name.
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
#include "replay/state_json.h"
#include "support/temp_dir.h"

namespace {

using nlohmann::json;

// The fields written into `state` as the simulator's --state writes them,
// from the text of the object.
bool ApplyJson(const json& fields, GameState& state, std::string& error) {
  StateFields read;
  return read.Read(fields.dump(), error) && ApplyState(read, state, error);
}

// A game in play with the angel at (320, 240) and one idle enemy far up on
// the right, so that no wave arrives and the field never counts as cleared.
json Playing() {
  return json{{"scene", Scene::kPlay},      {"lives", 2},          {"playerX", 320},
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
    {"everything far off the field is drawn without overflowing a pixel",
     With(Playing(),
          {{"playerX", 1e300}, {"playerY", -1e300}, {"playerSpeed", 1e300}, {"playerHeading", 1},
           {"EnemyPool", json::array({{{"slot", 0}, {"kind", 3}, {"x", -1e300}, {"y", 1e300}, {"hp", 5}, {"age", 139}}})},
           {"ProjectilePool", json::array({{{"slot", 0}, {"kind", ProjectileKind::kArrow}, {"x", 1e300}, {"y", 1e300}, {"age", 1},
                                            {"speed", 1e300}, {"heading", 2}}})},
           {"CoinPool", json::array({{{"slot", 0}, {"tier", 1}, {"x", -1e300}, {"y", -1e300}, {"homing", 1}}})},
           {"EffectPool", json::array({{{"slot", 0}, {"kind", EffectKind::kDefeatRing}, {"x", 1e300}, {"y", -1e300}, {"timer", 3}},
                                       {{"slot", 1}, {"kind", EffectKind::kScorePopup2}, {"x", -1e300}, {"y", 1e300}, {"timer", 1}}})}}),
     [](const GameState& s) { EXPECT_EQ(s.scene, Scene::kPlay); }},
};

void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.what; }

std::string TestName(const char* what) {
  std::string name;
  for (const char* c = what; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name;
}

// A field at the far end of its range, which the edge takes, and one step
// beyond it, which the edge refuses naming the field.
struct Bound {
  const char* what;
  json reached;
  json beyond;
  const char* named;
};

json Pool(const char* pool, const json& fields) {
  json slot = fields;
  slot["slot"] = 3;
  return json{{pool, json::array({slot})}};
}

const Bound kBounds[] = {
    {"the last hit and one more", {{"lives", -2}}, {{"lives", -3}}, "lives"},
    {"a score at the top, never below 0", {{"score", kMax}}, {{"score", -1}}, "score"},
    {"a threshold at the top, never below 0", {{"nextExtendScore", kMax}}, {{"nextExtendScore", -1}}, "nextExtendScore"},
    {"an extend count at the top, never below 0", {{"extendCount", kMax}}, {{"extendCount", -1}}, "extendCount"},
    {"a charge held for ever", {{"chargeFrames", kMax}}, {{"chargeFrames", -1}}, "chargeFrames"},
    {"invincibility's last frame", {{"invincibleTimer", 120}}, {{"invincibleTimer", 121}}, "invincibleTimer"},
    {"the progress cap", {{"progress", 5000}}, {{"progress", 5001}}, "progress"},
    {"a period's last frame", {{"progressTimer", 299}}, {{"progressTimer", 300}}, "progressTimer"},
    {"the flash's last phase", {{"flashPhase", 4}}, {{"flashPhase", 5}}, "flashPhase"},
    {"the last stage", {{"stage", 5}}, {{"stage", 6}}, "stage"},
    {"a stage fade's last frame", {{"stageFadeTimer", 120}}, {{"stageFadeTimer", 121}}, "stageFadeTimer"},
    {"the night sky", {{"skyIndex", 2}}, {{"skyIndex", 3}}, "skyIndex"},
    {"the game-over scene", {{"scene", Scene::kGameOver}}, {{"scene", 3}}, "scene"},
    {"a held key", {{"zWasHeld", 1}}, {{"zWasHeld", 2}}, "zWasHeld"},
    {"a cloud wholly off the left edge",
     {{"cloudUpperX", {-72, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
     {{"cloudUpperX", {-73, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}, "cloudUpperX[0]"},
    {"a cloud at the band's right end",
     {{"cloudLowerX", {0, 0, 0, 0, 0, 0, 0, 0, 0, 648}}},
     {{"cloudLowerX", {0, 0, 0, 0, 0, 0, 0, 0, 0, 649}}}, "cloudLowerX[9]"},
    {"a digit", {{"hudDigits", {9, 9, 9, 9, 9, 9, 9}}}, {{"hudDigits", {0, 0, 0, 0, 0, 0, 10}}}, "hudDigits[6]"},
    {"the last kind of enemy", Pool("EnemyPool", {{"kind", 16}}), Pool("EnemyPool", {{"kind", 17}}), "EnemyPool[0].kind"},
    {"an enemy struck by every shot after its defeat",
     Pool("EnemyPool", {{"hp", 1 - 99 * kProjectileSlots}}),
     Pool("EnemyPool", {{"hp", -99 * kProjectileSlots}}), "EnemyPool[0].hp"},
    {"an enemy's age, never negative", Pool("EnemyPool", {{"age", kMax}}), Pool("EnemyPool", {{"age", -1}}), "EnemyPool[0].age"},
    {"the beam's damage", Pool("ProjectilePool", {{"damage", 99}}), Pool("ProjectilePool", {{"damage", 100}}), "ProjectilePool[0].damage"},
    {"a lance", Pool("ProjectilePool", {{"kind", ProjectileKind::kLance}}), Pool("ProjectilePool", {{"kind", static_cast<int>(ProjectileKind::kLance) + 1}}), "ProjectilePool[0].kind"},
    {"the cheapest coin", Pool("CoinPool", {{"tier", 3}}), Pool("CoinPool", {{"tier", 4}}), "CoinPool[0].tier"},
    {"a homing coin", Pool("CoinPool", {{"homing", 1}}), Pool("CoinPool", {{"homing", 2}}), "CoinPool[0].homing"},
    {"the extend marker", Pool("EffectPool", {{"kind", EffectKind::kExtendMarker}}), Pool("EffectPool", {{"kind", static_cast<int>(EffectKind::kExtendMarker) + 1}}), "EffectPool[0].kind"},
    {"a free effect's timer, never negative", Pool("EffectPool", {{"timer", kMax}}), Pool("EffectPool", {{"timer", -1}}), "EffectPool[0].timer"},
};

void PrintTo(const Bound& b, std::ostream* out) { *out << b.what; }

class EdgeOfTheState : public ::testing::TestWithParam<Bound> {};

// Taken at the end of its range, and then played for a few frames with every
// key held; refused one step beyond, by name, with the state untouched.
TEST_P(EdgeOfTheState, TakesWhatPlayReachesAndRefusesOneStepBeyond) {
  testsupport::TempDir work;
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(work.path());
  const Bound& bound = GetParam();
  {
    sim::Session session(1);
    std::string error;
    EXPECT_TRUE(ApplyJson(bound.reached, session.State(), error)) << error;
    ASSERT_TRUE(session.Begin(true));
    std::vector<headless::Call> calls;
    FrameInput input;
    input.padBits = kPadUp | kPadDown | kPadLeft | kPadRight | kPadZ;
    for (int frame = 0; frame < 3; ++frame) session.Frame(input, calls);
  }
  sim::Session session(1);
  const std::string before = StateText(session.State());
  std::string error;
  EXPECT_FALSE(ApplyJson(bound.beyond, session.State(), error));
  EXPECT_EQ(error.rfind(std::string(bound.named) + ":", 0), 0u) << error;
  EXPECT_NE(error.find("out of range"), std::string::npos) << error;
  EXPECT_EQ(StateText(session.State()), before);
  std::filesystem::current_path(saved);
}

INSTANTIATE_TEST_SUITE_P(Fields, EdgeOfTheState, ::testing::ValuesIn(kBounds),
                         [](const ::testing::TestParamInfo<Bound>& tested) {
                           return TestName(tested.param.what);
                         });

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
    EXPECT_TRUE(ApplyJson(state, session.State(), error)) << error;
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
                           return TestName(tested.param.what);
                         });

// Hearts are drawn for every spare life, running on off the right edge, up
// to a limit no score can buy: a count at the top of int must not draw for
// ever.
TEST(HeartsAtTheTopOfInt, StopAtAThousand) {
  testsupport::TempDir work;
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(work.path());
  sim::Session session(1);
  std::string error;
  ASSERT_TRUE(ApplyJson(With(Playing(), {{"lives", kMax}}), session.State(), error)) << error;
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
