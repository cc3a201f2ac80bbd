// Start-up and one pass of the frame loop: the fixed order of work every
// subsystem plugs its steps into.
#pragma once

#include <cstdint>

#include "state/asset_table.h"
#include "state/game_state.h"

inline constexpr const char* kWindowCaption = "Corvanet ver1.03";

// Everything between opening the window and the first frame: seeds the
// generator, loads the assets, gives the state its start-up values and directs
// drawing to the back buffer. The seed comes from outside: the clock for the
// player, a chosen value for the simulator and tests.
void StartUp(GameState& state, AssetTable& assets, std::uint32_t seed);

// The drawing of one frame, back to front, from the state the logic left. It
// changes nothing.
void DrawFrame(const GameState& state, const AssetTable& assets);

// Right after the drawing: the counters that live by drawn frames step on, in
// every scene as it applies (the clouds, the sky's switch, the effects' ages,
// the stage's transition and rise with its sound, the HUD's digits), so that
// the next frame draws them one frame on.
void AdvanceDrawnFrame(GameState& state, const AssetTable& assets);

// What a frame did to the game as a whole, for what the program keeps beside
// it (the replays). Told by the frame rather than kept in the state, so that
// nothing of it can change play.
struct FrameOutcome {
  bool gameStarted = false;  // Z on the title screen began a game
  bool gameLost = false;     // a bullet took the last life
  bool gameQuit = false;     // Q from the pause went back to the title
  bool newRecord = false;    // the lost game's score was written as the record
};

// One frame over the state, drawing and playing from the asset table. Returns
// false when the loop ends here: Escape was down at the top of the frame, or
// the window was closed during it.
bool RunFrame(GameState& state, const AssetTable& assets);
// The same frame, telling what it did to the game in `outcome`.
bool RunFrame(GameState& state, const AssetTable& assets, FrameOutcome& outcome);
