// Sampling the pad bits into the held flags, and the edges the latches give.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/headless/headless.h"
#include "state/game_state.h"
#include "state/input.h"

namespace {

struct Flags {
  int up, down, left, right, z, x, q;
};

Flags Sample(std::uint32_t bits) {
  headless::Reset();
  ScriptFrameInput(bits, false, false);
  GameState state{};
  SampleInput(state);
  return {state.upHeld, state.downHeld, state.leftHeld, state.rightHeld,
          state.zHeld,  state.xHeld,    state.qHeld};
}

TEST(SampleInput, EachBitSetsItsOwnFlagAndUnusedKeysSetNone) {
  struct Case {
    std::uint32_t bits;
    Flags expected;
  };
  const Case cases[] = {
      {0, {0, 0, 0, 0, 0, 0, 0}},
      {kPadUp, {1, 0, 0, 0, 0, 0, 0}},
      {kPadDown, {0, 1, 0, 0, 0, 0, 0}},
      {kPadLeft, {0, 0, 1, 0, 0, 0, 0}},
      {kPadRight, {0, 0, 0, 1, 0, 0, 0}},
      {kPadZ, {0, 0, 0, 0, 1, 0, 0}},
      {kPadX, {0, 0, 0, 0, 0, 1, 0}},
      {kPadQ, {0, 0, 0, 0, 0, 0, 1}},
      // Opposites held together are both reported; what they mean is up to
      // the steering and the choice of starting progress.
      {kPadLeft | kPadRight, {0, 0, 1, 1, 0, 0, 0}},
      {kPadUp | kPadDown, {1, 1, 0, 0, 0, 0, 0}},
      // Keys the game reads no meaning from.
      {kPadC | kPadA | kPadS | kPadD | kPadW | kPadEscape | kPadSpace | 0xFFFFC000u,
       {0, 0, 0, 0, 0, 0, 0}},
      {0xFFFFFFFFu, {1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    const Flags f = Sample(c.bits);
    const Flags e = c.expected;
    EXPECT_EQ(f.up, e.up) << "bits " << c.bits;
    EXPECT_EQ(f.down, e.down) << "bits " << c.bits;
    EXPECT_EQ(f.left, e.left) << "bits " << c.bits;
    EXPECT_EQ(f.right, e.right) << "bits " << c.bits;
    EXPECT_EQ(f.z, e.z) << "bits " << c.bits;
    EXPECT_EQ(f.x, e.x) << "bits " << c.bits;
    EXPECT_EQ(f.q, e.q) << "bits " << c.bits;
  }
}

TEST(SampleInput, ReadsThePadExactlyOnce) {
  headless::Reset();
  headless::RecordGroups({headless::OpGroup::kInput});
  GameState state{};
  SampleInput(state);
  const auto calls = headless::TakeCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].op, headless::Op::ReadPadBits);
}

// One button's life over consecutive frames: sample, test, latch.
TEST(ButtonEdges, EveryPressAndReleaseIsAnEdgeInExactlyOneFrame) {
  struct Frame {
    bool held;
    bool pressed, released;
  };
  const std::vector<Frame> frames = {
      {false, false, false}, {true, true, false},  {true, false, false},
      {true, false, false},  {false, false, true}, {false, false, false},
      {true, true, false},   {false, false, true}, {true, true, false},
  };
  const struct {
    Button button;
    std::uint32_t bit;
  } buttons[] = {{Button::kZ, kPadZ}, {Button::kX, kPadX}, {Button::kQ, kPadQ}};

  for (const auto& b : buttons) {
    headless::Reset();
    GameState state{};
    int n = 0;
    for (const Frame& f : frames) {
      // Another button held alongside must not disturb this one's edges.
      ScriptFrameInput((f.held ? b.bit : 0u) | (n % 2 == 0 ? kPadLeft : 0u), false, false);
      SampleInput(state);
      EXPECT_EQ(PressedThisFrame(state, b.button), f.pressed) << "frame " << n;
      EXPECT_EQ(ReleasedThisFrame(state, b.button), f.released) << "frame " << n;
      EXPECT_EQ(Held(state, b.button), f.held) << "frame " << n;
      LatchButtons(state);
      ++n;
    }
  }
}

TEST(ButtonEdges, LatchesCopyOnlyTheirOwnButton) {
  GameState state{};
  state.zHeld = 1;
  state.xHeld = 0;
  state.qHeld = 1;
  state.zWasHeld = 0;
  state.xWasHeld = 1;
  state.qWasHeld = 0;
  LatchButtons(state);
  EXPECT_EQ(state.zWasHeld, 1);
  EXPECT_EQ(state.xWasHeld, 0);
  EXPECT_EQ(state.qWasHeld, 1);
  // The held flags describe the frame and are never changed by latching.
  EXPECT_EQ(state.zHeld, 1);
  EXPECT_EQ(state.xHeld, 0);
  EXPECT_EQ(state.qHeld, 1);
}

}  // namespace
