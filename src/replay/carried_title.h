// What the title shows, carried over when a signed game gets a fresh start.
//
// A signed run proves one game, so each game played with a key begins from a
// start-up of its own, seeded from the key and a new nonce, and its replay
// holds that game alone. The title the player returns to keeps showing what
// it showed: the last game's score and progress, the sky it ended under,
// the clouds where they were. Those fields, and the buttons' latches (a Z
// still held from leaving the game-over screen must not count as a new
// press), are all a fresh start takes from before; a new game sets every one
// of them afresh but the clouds, which only scroll. So whatever a replay's
// title line says, the game it holds plays as from a fresh start-up.
#pragma once

#include <string>
#include <string_view>

#include "state/game_state.h"

struct CarriedTitle {
  int zWasHeld = 0;
  int xWasHeld = 0;
  int qWasHeld = 0;
  int progress = 0;
  int stage = 0;
  int stageFadeTimer = 0;
  int skyIndex = 0;
  int cloudUpperX[kClouds] = {};
  int cloudLowerX[kClouds] = {};
  int score = 0;
};

CarriedTitle TakeTitle(const GameState& state);
// Writes the carried fields into `state`, which is otherwise as start-up left it.
void PutTitle(const CarriedTitle& title, GameState& state);

// The fields as one line of JSON, in the state's own names and order, as the
// simulator's --state takes them: {"zWasHeld":0,...,"score":350}.
std::string TitleText(const CarriedTitle& title);

// Reads TitleText's line back. Refuses, with a one-line reason, anything but
// exactly what TitleText writes for values play can reach: another field,
// another order or spacing, a value out of its range.
bool ParseTitle(std::string_view text, CarriedTitle& title, std::string& error);
