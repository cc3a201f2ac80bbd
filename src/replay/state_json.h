// GameState as JSON, by the field names of game_state.h.
//
// Scalars and the fixed arrays appear under their own names; the pools appear
// as EnemyPool, ProjectilePool, CoinPool and EffectPool: arrays of objects
// holding "slot" and record fields by name.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "state/game_state.h"


// Writes the fields `fields` lists, and nothing else: a pool entry writes only
// the record fields it names into the slot it names. Int fields take integral
// JSON numbers within int range, double fields any number, the byte fields
// (skyIndex, homing) 0..255; the arrays must have exactly their length.
//
// All or nothing: on any problem returns false with a one-line message naming
// the field (e.g. "EnemyPool[2].hp: expected an integer") and leaves `state`
// as it was.
bool ApplyState(const nlohmann::json& fields, GameState& state, std::string& error);

// Every scalar and array field, then each pool listing only its slots in use
// (kind != 0; for coins tier != 0) in slot order, each with its slot and all
// its fields. Keys keep the order of game_state.h.
nlohmann::ordered_json DumpState(const GameState& state);

// DumpState as text: one field per line, one pool slot per line, ending in a
// newline. The same state always gives the same bytes.
std::string StateText(const GameState& state);

