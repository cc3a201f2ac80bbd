/*
 * Reads JSON state fields into a GameState and writes a GameState back out as JSON, using tables
 * that map each JSON name to a member pointer. Scalar fields, fixed int arrays and the four slot
 * pools all go through one Field type. ReadState and DumpState walk the same tables, so every key
 * DumpState writes is one that ApplyState accepts. ApplyState reads into a copy and commits it
 * only when every field is accepted. StateText lays DumpState's output out one field or pool slot
 * per line. The structured-binding functions stop the build whenever a record gains or loses a
 * member.
 */
#include "sim/state_json.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace sim {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A fixed int array, seen through a function so that one type serves every
// length. The span is read-only so that dumping can take a const state.
template <typename Record>
struct IntArray {
  // Returns a read-only view of the array member inside the given record; ReadArray casts the
  // const away to write through it.
  std::span<const int> (*elements)(const Record&);
};

template <auto member>
constexpr IntArray<GameState> Array() {
  // state.*member is a fixed int array, and the span takes the whole array, so its length comes
  // from the array type itself.
  return {[](const GameState& state) { return std::span<const int>(state.*member); }};
}

template <typename Record>
struct Field {
  const char* name;
  // The alternative held here decides how a value is read and written: scalars go through the
  // matching Read overload, and arrays go element by element.
  std::variant<int Record::*, double Record::*, std::uint8_t Record::*, IntArray<Record>> member;
};

// ---- The field tables -----------------------------------------------------------
// One line per field of game_state.h, in its order. Each record's member
// count is checked by unpacking it into exactly as many names as it has
// fields (an array counts as one): a new field anywhere, padding included,
// stops the build until it has its line here.

[[maybe_unused]] void StateHasItsFields(GameState& s) {
  // Compiles only while GameState has exactly these 35 members. The last four are the pools, which
  // are handled by ForEachPool and not by kStateFields, so that table has 31 lines.
  [[maybe_unused]] auto& [scene, paused, up, down, left, right, z, x, q, zWas, xWas, qWas,
                          playerX, playerY, heading, speed, flashPhase, chargeFrames, lives,
                          invincibleTimer, progress, progressTimer, stage, stageFadeTimer,
                          skyIndex, cloudUpperX, cloudLowerX, score, nextExtendScore,
                          extendCount, hudDigits, enemies, effects, projectiles, coins] = s;
}
// These names are the JSON keys that ReadState accepts and DumpState writes, and this order is the
// order of the dump, since ordered_json keeps insertion order.
const Field<GameState> kStateFields[] = {
    {"scene", &GameState::scene},
    {"paused", &GameState::paused},
    {"upHeld", &GameState::upHeld},
    {"downHeld", &GameState::downHeld},
    {"leftHeld", &GameState::leftHeld},
    {"rightHeld", &GameState::rightHeld},
    {"zHeld", &GameState::zHeld},
    {"xHeld", &GameState::xHeld},
    {"qHeld", &GameState::qHeld},
    {"zWasHeld", &GameState::zWasHeld},
    {"xWasHeld", &GameState::xWasHeld},
    {"qWasHeld", &GameState::qWasHeld},
    {"playerX", &GameState::playerX},
    {"playerY", &GameState::playerY},
    {"playerHeading", &GameState::playerHeading},
    {"playerSpeed", &GameState::playerSpeed},
    {"flashPhase", &GameState::flashPhase},
    {"chargeFrames", &GameState::chargeFrames},
    {"lives", &GameState::lives},
    {"invincibleTimer", &GameState::invincibleTimer},
    {"progress", &GameState::progress},
    {"progressTimer", &GameState::progressTimer},
    {"stage", &GameState::stage},
    {"stageFadeTimer", &GameState::stageFadeTimer},
    {"skyIndex", &GameState::skyIndex},
    {"cloudUpperX", Array<&GameState::cloudUpperX>()},
    {"cloudLowerX", Array<&GameState::cloudLowerX>()},
    {"score", &GameState::score},
    {"nextExtendScore", &GameState::nextExtendScore},
    {"extendCount", &GameState::extendCount},
    {"hudDigits", Array<&GameState::hudDigits>()},
};

[[maybe_unused]] void EnemyHasItsFields(Enemy& e) {
  [[maybe_unused]] auto& [x, y, heading, speed, aimHeading, hp, kind, age] = e;
}
const Field<Enemy> kEnemyFields[] = {
    {"x", &Enemy::x},
    {"y", &Enemy::y},
    {"heading", &Enemy::heading},
    {"speed", &Enemy::speed},
    {"aimHeading", &Enemy::aimHeading},
    {"hp", &Enemy::hp},
    {"kind", &Enemy::kind},
    {"age", &Enemy::age},
};

[[maybe_unused]] void EffectHasItsFields(Effect& e) {
  [[maybe_unused]] auto& [x, y, timer, kind] = e;
}
const Field<Effect> kEffectFields[] = {
    {"x", &Effect::x},
    {"y", &Effect::y},
    {"timer", &Effect::timer},
    {"kind", &Effect::kind},
};

[[maybe_unused]] void ProjectileHasItsFields(Projectile& p) {
  [[maybe_unused]] auto& [x, y, heading, speed, kind, age, damage] = p;
}
const Field<Projectile> kProjectileFields[] = {
    {"x", &Projectile::x},
    {"y", &Projectile::y},
    {"heading", &Projectile::heading},
    {"speed", &Projectile::speed},
    {"kind", &Projectile::kind},
    {"age", &Projectile::age},
    {"damage", &Projectile::damage},
};

[[maybe_unused]] void CoinHasItsFields(Coin& c) {
  [[maybe_unused]] auto& [x, y, tier, age, homing, vx, vy, heading] = c;
}
const Field<Coin> kCoinFields[] = {
    {"x", &Coin::x},
    {"y", &Coin::y},
    {"tier", &Coin::tier},
    {"age", &Coin::age},
    {"homing", &Coin::homing},
    {"vx", &Coin::vx},
    {"vy", &Coin::vy},
    {"heading", &Coin::heading},
};

// A pool: its name, its slots, the field that is 0 while a slot is free, and
// the record's field table.
template <typename Record, std::size_t N>
struct Pool {
  const char* name;
  const char* recordName;
  // Points to the GameState array of N records, so (state.*slots)[i] is slot i.
  Record (GameState::*slots)[N];
  // WritePool skips a slot while this int field is 0. Coins use tier for it and the other pools
  // use kind.
  int Record::*key;
  std::span<const Field<Record>> fields;
};

// N comes from the slot constant, so slot numbers in the JSON must lie in 0..N-1.
const Pool<Enemy, kEnemySlots> kEnemyPool{"EnemyPool", "Enemy", &GameState::EnemyPool,
                                          &Enemy::kind, kEnemyFields};
const Pool<Effect, kEffectSlots> kEffectPool{"EffectPool", "Effect", &GameState::EffectPool,
                                             &Effect::kind, kEffectFields};
const Pool<Projectile, kProjectileSlots> kProjectilePool{
    "ProjectilePool", "Projectile", &GameState::ProjectilePool, &Projectile::kind,
    kProjectileFields};
const Pool<Coin, kCoinSlots> kCoinPool{"CoinPool", "Coin", &GameState::CoinPool, &Coin::tier,
                                       kCoinFields};

// Calls `visit` with each pool in the order of game_state.h.
template <typename Visitor>
void ForEachPool(Visitor&& visit) {
  // This order is the order the pools appear in, after the plain fields, in DumpState's output.
  visit(kEnemyPool);
  visit(kEffectPool);
  visit(kProjectilePool);
  visit(kCoinPool);
}

// ---- Reading values ---------------------------------------------------------------

// The value as the message shows it: numbers as written, anything else by type.
std::string Describe(const json& value) {
  // For example, 3.5 shows as 3.5, and a string value shows only as string, never as its text.
  return value.is_number() ? value.dump() : std::string(value.type_name());
}

// nlohmann holds parsed non-negative integers as unsigned, so those are checked against high only,
// after casting high to compare like with like; for example, 300 against a high of 255 fails. Any
// other value must be a signed integer within low..high. Floats such as 1.0 always fail.
bool ReadInteger(const json& value, std::int64_t low, std::int64_t high, std::int64_t& out) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(high)) return false;
    out = static_cast<std::int64_t>(n);
    return true;
  }
  if (!value.is_number_integer()) return false;
  out = value.get<std::int64_t>();
  return out >= low && out <= high;
}

bool Read(const json& value, int& out) {
  std::int64_t n = 0;
  if (!ReadInteger(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), n)) {
    return false;
  }
  out = static_cast<int>(n);
  return true;
}

bool Read(const json& value, std::uint8_t& out) {
  std::int64_t n = 0;
  if (!ReadInteger(value, 0, 255, n)) return false;
  out = static_cast<std::uint8_t>(n);
  return true;
}

bool Read(const json& value, double& out) {
  // Accepts any JSON number, integers included, converted to double.
  if (!value.is_number()) return false;
  out = value.get<double>();
  return true;
}

// The pointer only selects an overload by its type and is never read.
const char* Expected(const int*) { return "an integer within int range"; }
const char* Expected(const std::uint8_t*) { return "an integer 0..255"; }
const char* Expected(const double*) { return "a number"; }

template <typename T>
bool ReadInto(const json& value, T& out, const std::string& path, std::string& error) {
  if (Read(value, out)) return true;
  // This produces messages such as "lives: expected an integer within int range, got string".
  error = path + ": expected " + Expected(&out) + ", got " + Describe(value);
  return false;
}

template <typename Record>
bool ReadArray(const IntArray<Record>& array, const json& value, Record& record,
               const std::string& path, std::string& error) {
  // The span views `record`, which is not const, so writing through it is sound.
  const std::span<const int> view = array.elements(record);
  const std::span<int> elements(const_cast<int*>(view.data()), view.size());
  // A wrong length or a non-array fails before any element is written.
  if (!value.is_array() || value.size() != elements.size()) {
    error = path + ": expected an array of exactly " + std::to_string(elements.size()) +
            " integers, got " +
            (value.is_array() ? std::to_string(value.size()) + " elements" : Describe(value));
    return false;
  }
  for (std::size_t i = 0; i < elements.size(); ++i) {
    // A bad element stops the read at its index, for example hudDigits[2], with the earlier
    // elements already written; ApplyState's copy discards them.
    if (!ReadInto(value[i], elements[i], path + "[" + std::to_string(i) + "]", error)) return false;
  }
  return true;
}

template <typename Record>
bool ReadField(const Field<Record>& field, const json& value, Record& record,
               const std::string& path, std::string& error) {
  return std::visit(
      [&](const auto& member) {
        // Each member type takes only its own branch, chosen at compile time.
        if constexpr (std::is_same_v<std::decay_t<decltype(member)>, IntArray<Record>>) {
          return ReadArray(member, value, record, path, error);
        } else {
          return ReadInto(value, record.*member, path, error);
        }
      },
      field.member);
}

template <typename Record>
const Field<Record>* FindField(std::span<const Field<Record>> fields, std::string_view name) {
  for (const Field<Record>& field : fields) {
    if (name == field.name) return &field;
  }
  return nullptr;
}

template <typename Record, std::size_t N>
bool ReadPool(const Pool<Record, N>& pool, const json& entries, GameState& state,
              std::string& error) {
  const std::string name = pool.name;
  if (!entries.is_array()) {
    error = name + ": expected an array of slot objects, got " + Describe(entries);
    return false;
  }
  // Catches a slot given twice within this array; slots that are not listed keep whatever they
  // held before.
  std::vector<bool> listed(N, false);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const json& entry = entries[i];
    const std::string path = name + "[" + std::to_string(i) + "]";
    if (!entry.is_object()) {
      error = path + ": expected an object with a slot, got " + Describe(entry);
      return false;
    }
    const auto slotValue = entry.find("slot");
    if (slotValue == entry.end()) {
      error = path + ": missing slot";
      return false;
    }
    int slot = 0;
    if (!ReadInto(*slotValue, slot, path + ".slot", error)) return false;
    // For example, with N of 32, slot 32 fails with "out of range 0..31".
    if (slot < 0 || static_cast<std::size_t>(slot) >= N) {
      error = path + ".slot: " + std::to_string(slot) + " out of range 0.." + std::to_string(N - 1);
      return false;
    }
    const auto index = static_cast<std::size_t>(slot);
    if (listed[index]) {
      error = path + ".slot: slot " + std::to_string(slot) + " listed twice";
      return false;
    }
    listed[index] = true;

    // Only the fields named in the entry are overwritten and the rest of the record keeps its old
    // values, so an entry with only a slot changes nothing.
    Record& record = (state.*pool.slots)[index];
    for (const auto& [key, value] : entry.items()) {
      // The slot was already read above and is not a record field.
      if (key == "slot") continue;
      const Field<Record>* field = FindField(pool.fields, key);
      if (field == nullptr) {
        error = path + ": unknown " + pool.recordName + " field '" + key + "'";
        return false;
      }
      if (!ReadField(*field, value, record, path + "." + key, error)) return false;
    }
  }
  return true;
}

// ---- Writing values ---------------------------------------------------------------

template <typename Record>
void WriteFields(std::span<const Field<Record>> fields, const Record& record, ordered_json& out) {
  for (const Field<Record>& field : fields) {
    std::visit(
        [&](const auto& member) {
          if constexpr (std::is_same_v<std::decay_t<decltype(member)>, IntArray<Record>>) {
            ordered_json elements = ordered_json::array();
            for (int value : member.elements(record)) elements.push_back(value);
            out[field.name] = std::move(elements);
          } else {
            out[field.name] = record.*member;
          }
        },
        field.member);
  }
}

template <typename Record, std::size_t N>
ordered_json WritePool(const Pool<Record, N>& pool, const GameState& state) {
  ordered_json entries = ordered_json::array();
  for (std::size_t slot = 0; slot < N; ++slot) {
    const Record& record = (state.*pool.slots)[slot];
    // Free slots are left out, so applying a dump to a state leaves that state's other occupied
    // slots as they were.
    if (record.*pool.key == 0) continue;
    ordered_json entry;
    // Written first, so each entry begins with its slot number.
    entry["slot"] = slot;
    WriteFields(pool.fields, record, entry);
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool ReadState(const json& fields, GameState& state, std::string& error) {
  if (!fields.is_object()) {
    error = "expected a JSON object of state fields, got " + Describe(fields);
    return false;
  }
  for (const auto& item : fields.items()) {
    // Named references rather than a structured binding: clang 14, which
    // builds the fuzzers, cannot capture a binding in the lambda below.
    const std::string& key = item.key();
    const json& value = item.value();
    // Plain fields are looked up before pool names; a key that matches neither is an error.
    if (const Field<GameState>* field = FindField<GameState>(kStateFields, key)) {
      if (!ReadField(*field, value, state, key, error)) return false;
      continue;
    }
    bool isPool = false;
    bool ok = true;
    // ForEachPool visits every pool, so isPool keeps the later pools from acting once one has
    // matched.
    ForEachPool([&](const auto& pool) {
      if (!isPool && key == pool.name) {
        isPool = true;
        ok = ReadPool(pool, value, state, error);
      }
    });
    if (!isPool) {
      error = "unknown GameState field '" + key + "'";
      return false;
    }
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool ApplyState(const json& fields, GameState& state, std::string& error) {
  // Fields are written as they are read, so the work happens on a copy that
  // replaces the state only once every field has been accepted.
  auto scratch = std::make_unique<GameState>(state);
  if (!ReadState(fields, *scratch, error)) return false;
  // On failure, state is untouched and error holds the first problem found.
  state = *scratch;
  return true;
}

ordered_json DumpState(const GameState& state) {
  ordered_json out = ordered_json::object();
  WriteFields<GameState>(kStateFields, state, out);
  // A pool with no occupied slot is still written, as [].
  ForEachPool([&](const auto& pool) { out[pool.name] = WritePool(pool, state); });
  return out;
}

std::string StateText(const GameState& state) {
  // One field per line and one pool slot per line: readable, and a diff of
  // two dumps points straight at what changed.
  const auto compact = [](const ordered_json& value) {
    // -1 gives a single line, and replace swaps invalid UTF-8 for U+FFFD instead of throwing.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
  };
  const ordered_json fields = DumpState(state);
  std::string text = "{";
  const char* separator = "\n";
  for (const auto& [key, value] : fields.items()) {
    text += separator;
    // The key is quoted and escaped as a JSON string.
    text += "  " + compact(key) + ": ";
    separator = ",\n";
    // Only a non-empty array of objects gets one slot per line; int arrays and an empty pool stay
    // on the field's own line.
    const bool pool = value.is_array() && !value.empty() && value.front().is_object();
    if (!pool) {
      text += compact(value);
      continue;
    }
    const char* slotSeparator = "[\n";
    for (const ordered_json& entry : value) {
      text += slotSeparator;
      text += "    " + compact(entry);
      slotSeparator = ",\n";
    }
    text += "\n  ]";
  }
  text += "\n}\n";
  return text;
}

}  // namespace sim
