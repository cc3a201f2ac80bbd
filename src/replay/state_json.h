// GameState as JSON text, by the field names of game_state.h.
//
// Scalars and the fixed arrays appear under their own names; the pools appear
// as EnemyPool, ProjectilePool, CoinPool and EffectPool: arrays of objects
// holding "slot" and record fields by name.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "state/game_state.h"

// Fields to write into a state, read from the text of a JSON object. Holds
// none until a Read succeeds; copies share what was read.
class StateFields {
 public:
  // Reads `json`, which must be a JSON object. On anything else returns false
  // with a one-line message ("malformed JSON: " and the parser's own words,
  // or "expected a JSON object of state fields, got array") and keeps what it
  // held. Whether the fields themselves are acceptable is ApplyState's to say.
  bool Read(std::string_view json, std::string& error);
  // True when it holds no field: applying it changes nothing.
  bool Empty() const;

 private:
  friend bool ApplyState(const StateFields& fields, GameState& state, std::string& error);
  struct Object;
  std::shared_ptr<const Object> object_;
};

// Writes the fields `fields` lists, and nothing else: a pool entry writes only
// the record fields it names into the slot it names. Int fields take integral
// JSON numbers within int range, double fields any number, the byte fields
// (skyIndex, homing) 0..255; the arrays must have exactly their length.
//
// All or nothing: on any problem returns false with a one-line message naming
// the field (e.g. "EnemyPool[2].hp: expected an integer") and leaves `state`
// as it was.
bool ApplyState(const StateFields& fields, GameState& state, std::string& error);

// Every scalar and array field, then each pool listing only its slots in use
// (kind != 0; for coins tier != 0) in slot order, each with its slot and all
// its fields, as JSON text: one field per line, one pool slot per line,
// ending in a newline. Keys keep the order of game_state.h. The same state
// always gives the same bytes, and Read gives them back as the same state.
std::string StateText(const GameState& state);
