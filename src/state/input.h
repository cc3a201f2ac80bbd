// The seven inputs, sampled once per frame, and the edge tests built on the
// buttons' latches. Input is polled, never event-driven: what counts is the pad
// bits at the moment of sampling (where the platform counts a tap since the
// last sampling as held).
#pragma once

#include "state/game_state.h"

// Reads the pad bits exactly once and sets the seven held flags from them.
void SampleInput(GameState& state);

// Copies this frame's button flags into the latches, at the very end of the
// frame, so that every press and every release is an edge in exactly one frame.
void LatchButtons(GameState& state);

enum class Button { kZ, kX, kQ };

// Held now and not at the previous sampling.
bool PressedThisFrame(const GameState& state, Button button);
// Not held now but held at the previous sampling.
bool ReleasedThisFrame(const GameState& state, Button button);
// Held now, whatever it was before.
bool Held(const GameState& state, Button button);
