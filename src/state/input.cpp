/*
 * Turns the pad bits into per-frame held flags and answers edge questions by comparing those flags
 * with the latches from the previous frame. SampleInput must run before any test, and LatchButtons
 * must run after the last one.
 */
#include "state/input.h"

#include "platform/platform.h"

namespace {

// Normalises any set bit to 1, because the edge tests compare against exactly 1.
int Bit(std::uint32_t bits, std::uint32_t mask) { return (bits & mask) != 0 ? 1 : 0; }

// Only Z, X and Q have latches; the directions are read as held flags directly.
int HeldFlag(const GameState& state, Button button) {
  switch (button) {
    case Button::kZ: return state.zHeld;
    case Button::kX: return state.xHeld;
    case Button::kQ: return state.qHeld;
  }
  return 0;
}

int Latch(const GameState& state, Button button) {
  switch (button) {
    case Button::kZ: return state.zWasHeld;
    case Button::kX: return state.xWasHeld;
    case Button::kQ: return state.qWasHeld;
  }
  return 0;
}

}  // namespace

void SampleInput(GameState& state) {
  const std::uint32_t bits = ReadPadBits();
  state.downHeld = Bit(bits, kPadDown);
  state.leftHeld = Bit(bits, kPadLeft);
  state.rightHeld = Bit(bits, kPadRight);
  state.upHeld = Bit(bits, kPadUp);
  state.zHeld = Bit(bits, kPadZ);
  state.xHeld = Bit(bits, kPadX);
  state.qHeld = Bit(bits, kPadQ);
}

void LatchButtons(GameState& state) {
  // With Z held from frame 5 through 7, frame 5 sees held 1 and latch 0 (pressed), and frame 8
  // sees held 0 and latch 1 (released).
  state.zWasHeld = state.zHeld != 0 ? 1 : 0;
  state.xWasHeld = state.xHeld != 0 ? 1 : 0;
  state.qWasHeld = state.qHeld != 0 ? 1 : 0;
}

bool PressedThisFrame(const GameState& state, Button button) {
  return HeldFlag(state, button) == 1 && Latch(state, button) == 0;
}

bool ReleasedThisFrame(const GameState& state, Button button) {
  return HeldFlag(state, button) == 0 && Latch(state, button) == 1;
}

bool Held(const GameState& state, Button button) { return HeldFlag(state, button) == 1; }
