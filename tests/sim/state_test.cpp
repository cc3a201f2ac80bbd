// --state and --dump: fields written by name, everything else left alone, and
// a dump that reads back as the same state.
#include <gtest/gtest.h>

#include <string>

#include "sim/sim_process.h"

namespace {

using nlohmann::json;
using simtest::Sandbox;

// Fields of every kind: ints, doubles, the byte fields, the arrays, and one
// slot of each pool, some with only a few of their fields.
const char* const kFields = R"({
  "scene": 2, "paused": 1, "lives": -1, "score": 2147483647, "chargeFrames": 2147483647,
  "playerX": 123.25, "playerHeading": -1.5, "playerSpeed": 7,
  "skyIndex": 2,
  "cloudUpperX": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10],
  "hudDigits": [9, 8, 7, 6, 5, 4, 3],
  "EnemyPool": [
    {"slot": 63, "kind": 16, "hp": 40, "x": 0.5, "y": 1e-3, "heading": 3.14159, "speed": 2,
     "aimHeading": -0.25, "age": 100},
    {"slot": 0, "kind": 1}
  ],
  "ProjectilePool": [{"slot": 511, "kind": 3, "damage": 12, "age": 1, "heading": 1.25}],
  "CoinPool": [{"slot": 1023, "tier": 3, "homing": 1, "vx": -4.5, "vy": 0.125}],
  "EffectPool": [{"slot": 7, "kind": 2, "timer": 30, "x": 320, "y": 240},
                 {"slot": 8, "kind": 0, "timer": 5}]
})";

json Dump(const Sandbox& box, std::vector<std::string> args) {
  args.insert(args.end(), {"--dump", "-"});
  const auto outcome = box.Run(args);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  return json::parse(outcome.out);
}

// The pool's dumped entry for `slot`, or null.
json Slot(const json& pool, int slot) {
  for (const json& entry : pool) {
    if (entry["slot"] == slot) return entry;
  }
  return nullptr;
}

TEST(StateFile, WritesListedFieldsAndNothingElse) {
  Sandbox box;
  box.Write("state.json", kFields);
  const json given = json::parse(kFields);
  const json startUp = Dump(box, {});
  const json state = Dump(box, {"--state", "state.json"});

  for (const auto& [key, value] : startUp.items()) {
    if (key.ends_with("Pool")) continue;
    SCOPED_TRACE(key);
    if (given.contains(key)) {
      EXPECT_EQ(state[key], given[key]);
    } else {
      EXPECT_EQ(state[key], value);
    }
  }
  EXPECT_EQ(state.size(), startUp.size());
  // Equal as numbers is not enough: a double field must dump as a double.
  EXPECT_TRUE(state["playerSpeed"].is_number_float());
  EXPECT_TRUE(state["lives"].is_number_integer());

  const json enemy63 = Slot(state["EnemyPool"], 63);
  for (const auto& [key, value] : given["EnemyPool"][0].items()) {
    EXPECT_EQ(enemy63[key], value) << key;
  }
  // A slot given only some fields keeps the start-up zeros in the rest.
  EXPECT_EQ(Slot(state["EnemyPool"], 0),
            json::parse(R"({"slot":0,"x":0.0,"y":0.0,"heading":0.0,"speed":0.0,"aimHeading":0.0,
                            "hp":0,"kind":1,"age":0})"));
  EXPECT_EQ(Slot(state["ProjectilePool"], 511)["damage"], 12);
  EXPECT_EQ(Slot(state["CoinPool"], 1023)["homing"], 1);
  EXPECT_EQ(Slot(state["CoinPool"], 1023)["vx"], -4.5);
  EXPECT_EQ(Slot(state["EffectPool"], 7)["timer"], 30);
}

TEST(StateFile, DumpListsOnlySlotsInUseInSlotOrder) {
  Sandbox box;
  box.Write("state.json", kFields);
  const json state = Dump(box, {"--state", "state.json"});
  const struct {
    const char* pool;
    std::vector<int> slots;
  } cases[] = {
      {"EnemyPool", {0, 63}},
      {"ProjectilePool", {511}},
      {"CoinPool", {1023}},
      {"EffectPool", {7}},  // slot 8 was written with kind 0: free
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pool);
    std::vector<int> slots;
    for (const json& entry : state[c.pool]) slots.push_back(entry["slot"].get<int>());
    EXPECT_EQ(slots, c.slots);
  }
  EXPECT_EQ(Dump(box, {})["EnemyPool"], json::array());
}

TEST(StateFile, DumpReadsBackAsTheSameState) {
  Sandbox box;
  box.Write("state.json", kFields);
  box.Write("script.txt", "2 ZR\n1 -\n");
  const auto first =
      box.Run({"--state", "state.json", "--input", "script.txt", "--dump", "dump.json"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const auto again = box.Run({"--state", "dump.json", "--dump", "-"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, box.Read("dump.json"));
}

TEST(StateFile, IsAppliedBeforeTheFirstFrame) {
  Sandbox box;
  // The frame samples the held flags and latches the buttons, so fields set
  // before it are overwritten, and fields set after it would survive.
  box.Write("state.json", R"({"upHeld": 1, "zWasHeld": 1})");
  const json state = Dump(box, {"--state", "state.json", "--frames", "1"});
  EXPECT_EQ(state["upHeld"], 0);
  EXPECT_EQ(state["zWasHeld"], 0);
  EXPECT_EQ(Dump(box, {"--state", "state.json"})["upHeld"], 1);
}

}  // namespace
