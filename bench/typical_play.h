// A scripted game for the benchmarks: started at rank 3000 from the title and
// played by a fixed round of moves and charges (every band, from a tap to the
// sweeping row) until the rank is half-way through band 3.
#pragma once

#include <cstdint>

#include "state/asset_table.h"
#include "state/game_state.h"

// Spare lives the scripted angel gets when its game starts, and again at
// mid-band 3. It does not dodge, and the benchmark is after frames of play,
// not of the game-over screen.
constexpr int kScriptedLives = 9;

// The pad bits the script holds in frame `frame` of play (0 is the first frame
// after the one that started the game).
std::uint32_t ScriptedPadBits(std::int64_t frame);

// From the title screen of a fresh start-up over the headless backend: starts
// the game and plays the script until the rank reaches 3500. Returns the
// frames of play run, or -1 if the game left play on the way. The angel then
// has kScriptedLives spare lives again.
std::int64_t PlayToMidBand3(GameState& state, const AssetTable& assets);

// Runs `count` frames of the script from its frame `first`. False if the loop
// ended or the game left play (a loss, the game-over screen).
bool PlayScript(GameState& state, const AssetTable& assets, std::int64_t first, std::int64_t count);
