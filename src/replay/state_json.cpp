#include "replay/state_json.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "enemies/kinds.h"
#include "state/pools.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A fixed int array, seen through a function so that one type serves every
// length. The span is read-only so that dumping can take a const state.
template <typename Record>
struct IntArray {
  std::span<const int> (*elements)(const Record&);
};

template <auto member>
constexpr IntArray<GameState> Array() {
  return {[](const GameState& state) { return std::span<const int>(state.*member); }};
}

// A field of an enum type, read and written as the int it is stored as.
template <typename Record>
struct EnumMember {
  int (*get)(const Record&);
  void (*set)(Record&, int);
};

template <auto member, typename Record, typename Enum>
constexpr EnumMember<Record> EnumOf(Enum Record::*) {
  return {[](const Record& record) { return static_cast<int>(record.*member); },
          [](Record& record, int value) { record.*member = static_cast<Enum>(value); }};
}
template <auto member>
constexpr auto Enum() {
  return EnumOf<member>(member);
}

template <typename Enum>
constexpr int Number(Enum value) {
  return static_cast<int>(value);
}

// The edge of the game: an integer field (and every element of an array)
// takes only the values real play can reach however long it lasts, so the
// rules need no guard against values they never make. Positions, headings and
// speeds take any number: play itself leaves things drifting without bound.
template <typename Record>
struct Field {
  const char* name;
  std::variant<int Record::*, double Record::*, std::uint8_t Record::*, IntArray<Record>,
               EnumMember<Record>>
      member;
  int low = std::numeric_limits<int>::min();
  int high = std::numeric_limits<int>::max();
};

constexpr int kTop = std::numeric_limits<int>::max();
// A bullet that meets the angel on the very frame the fall ends takes the
// count one below the last hit's.
constexpr int kFewestLives = kLastLifeLost - 1;
// The beam's arrows do the most damage. An enemy brought below 1 hit point is
// still struck by every later shot on the same spot in that frame, so a slot
// can be left holding at most this little.
constexpr int kMostDamage = 99;
constexpr int kFewestHitPoints = 1 - kMostDamage * kProjectileSlots;
// A cloud is wrapped to the band's right end once wholly off the left edge.
constexpr int kCloudLeftmost = -72;
constexpr int kCloudRightmost = 648;

// ---- The field tables -----------------------------------------------------------
// One line per field of game_state.h, in its order. Each record's member
// count is checked by unpacking it into exactly as many names as it has
// fields (an array counts as one): a new field anywhere, padding included,
// stops the build until it has its line here.

[[maybe_unused]] void StateHasItsFields(GameState& s) {
  [[maybe_unused]] auto& [scene, paused, up, down, left, right, z, x, q, zWas, xWas, qWas,
                          playerX, playerY, heading, speed, flashPhase, chargeFrames, lives,
                          invincibleTimer, progress, progressTimer, stage, stageFadeTimer,
                          skyIndex, cloudUpperX, cloudLowerX, score, nextExtendScore,
                          extendCount, hudDigits, enemies, effects, projectiles, coins] = s;
}
const Field<GameState> kStateFields[] = {
    {"scene", Enum<&GameState::scene>(), Number(Scene::kTitle), Number(Scene::kGameOver)},
    {"paused", &GameState::paused, 0, 1},
    {"upHeld", &GameState::upHeld, 0, 1},
    {"downHeld", &GameState::downHeld, 0, 1},
    {"leftHeld", &GameState::leftHeld, 0, 1},
    {"rightHeld", &GameState::rightHeld, 0, 1},
    {"zHeld", &GameState::zHeld, 0, 1},
    {"xHeld", &GameState::xHeld, 0, 1},
    {"qHeld", &GameState::qHeld, 0, 1},
    {"zWasHeld", &GameState::zWasHeld, 0, 1},
    {"xWasHeld", &GameState::xWasHeld, 0, 1},
    {"qWasHeld", &GameState::qWasHeld, 0, 1},
    {"playerX", &GameState::playerX},
    {"playerY", &GameState::playerY},
    {"playerHeading", &GameState::playerHeading},
    {"playerSpeed", &GameState::playerSpeed},
    {"flashPhase", &GameState::flashPhase, 0, 4},
    {"chargeFrames", &GameState::chargeFrames, 0, kTop},
    {"lives", &GameState::lives, kFewestLives, kTop},
    {"invincibleTimer", &GameState::invincibleTimer, 0, 120},
    {"progress", &GameState::progress, 0, 5000},
    {"progressTimer", &GameState::progressTimer, 0, 299},
    {"stage", &GameState::stage, 0, 5},
    {"stageFadeTimer", &GameState::stageFadeTimer, 0, 120},
    {"skyIndex", &GameState::skyIndex, 0, 2},
    {"cloudUpperX", Array<&GameState::cloudUpperX>(), kCloudLeftmost, kCloudRightmost},
    {"cloudLowerX", Array<&GameState::cloudLowerX>(), kCloudLeftmost, kCloudRightmost},
    {"score", &GameState::score, 0, kTop},
    {"nextExtendScore", &GameState::nextExtendScore, 0, kTop},
    {"extendCount", &GameState::extendCount, 0, kTop},
    {"hudDigits", Array<&GameState::hudDigits>(), 0, 9},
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
    {"hp", &Enemy::hp, kFewestHitPoints, kTop},
    {"kind", &Enemy::kind, 0, kKindCount},
    {"age", &Enemy::age, 0, kTop},
};

[[maybe_unused]] void EffectHasItsFields(Effect& e) {
  [[maybe_unused]] auto& [x, y, timer, kind] = e;
}
const Field<Effect> kEffectFields[] = {
    {"x", &Effect::x},
    {"y", &Effect::y},
    {"timer", &Effect::timer, 0, kTop},
    {"kind", Enum<&Effect::kind>(), Number(EffectKind::kNone), Number(EffectKind::kExtendMarker)},
};

[[maybe_unused]] void ProjectileHasItsFields(Projectile& p) {
  [[maybe_unused]] auto& [x, y, heading, speed, kind, age, damage] = p;
}
const Field<Projectile> kProjectileFields[] = {
    {"x", &Projectile::x},
    {"y", &Projectile::y},
    {"heading", &Projectile::heading},
    {"speed", &Projectile::speed},
    {"kind", Enum<&Projectile::kind>(), Number(ProjectileKind::kFree),
     Number(ProjectileKind::kLance)},
    {"age", &Projectile::age, 0, kTop},
    {"damage", &Projectile::damage, 0, kMostDamage},
};

[[maybe_unused]] void CoinHasItsFields(Coin& c) {
  [[maybe_unused]] auto& [x, y, tier, age, homing, vx, vy, heading] = c;
}
const Field<Coin> kCoinFields[] = {
    {"x", &Coin::x},
    {"y", &Coin::y},
    {"tier", &Coin::tier, 0, 3},
    {"age", &Coin::age, 0, kTop},
    {"homing", &Coin::homing, 0, 1},
    {"vx", &Coin::vx},
    {"vy", &Coin::vy},
    {"heading", &Coin::heading},
};

// A pool: its name, its slots and the record's field table. Free slots
// (state/pools.h) are left out of a dump.
template <typename Record, std::size_t N>
struct Pool {
  const char* name;
  const char* recordName;
  Record (GameState::*slots)[N];
  std::span<const Field<Record>> fields;
};

const Pool<Enemy, kEnemySlots> kEnemyPool{"EnemyPool", "Enemy", &GameState::EnemyPool,
                                          kEnemyFields};
const Pool<Effect, kEffectSlots> kEffectPool{"EffectPool", "Effect", &GameState::EffectPool,
                                             kEffectFields};
const Pool<Projectile, kProjectileSlots> kProjectilePool{
    "ProjectilePool", "Projectile", &GameState::ProjectilePool, kProjectileFields};
const Pool<Coin, kCoinSlots> kCoinPool{"CoinPool", "Coin", &GameState::CoinPool, kCoinFields};

// Calls `visit` with each pool in the order of game_state.h.
template <typename Visitor>
void ForEachPool(Visitor&& visit) {
  visit(kEnemyPool);
  visit(kEffectPool);
  visit(kProjectilePool);
  visit(kCoinPool);
}

// ---- Reading values ---------------------------------------------------------------

// The value as the message shows it: numbers as written, anything else by type.
std::string Describe(const json& value) {
  return value.is_number() ? value.dump() : std::string(value.type_name());
}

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
  if (!value.is_number()) return false;
  out = value.get<double>();
  return true;
}

const char* Expected(const int*) { return "an integer within int range"; }
const char* Expected(const std::uint8_t*) { return "an integer 0..255"; }
const char* Expected(const double*) { return "a number"; }

template <typename T>
bool ReadInto(const json& value, T& out, const std::string& path, std::string& error) {
  if (Read(value, out)) return true;
  error = path + ": expected " + Expected(&out) + ", got " + Describe(value);
  return false;
}

// A value of the right type that play cannot reach is refused by name.
template <typename T>
bool ReadBounded(const json& value, T& out, int low, int high, const std::string& path,
                 std::string& error) {
  T read{};
  if (!ReadInto(value, read, path, error)) return false;
  if (read < low || read > high) {
    error = path + ": " + std::to_string(read) + " is out of range " + std::to_string(low) + ".." +
            std::to_string(high);
    return false;
  }
  out = read;
  return true;
}

template <typename Record>
bool ReadArray(const IntArray<Record>& array, int low, int high, const json& value,
               Record& record, const std::string& path, std::string& error) {
  // The span views `record`, which is not const, so writing through it is sound.
  const std::span<const int> view = array.elements(record);
  const std::span<int> elements(const_cast<int*>(view.data()), view.size());
  if (!value.is_array() || value.size() != elements.size()) {
    error = path + ": expected an array of exactly " + std::to_string(elements.size()) +
            " integers, got " +
            (value.is_array() ? std::to_string(value.size()) + " elements" : Describe(value));
    return false;
  }
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (!ReadBounded(value[i], elements[i], low, high, path + "[" + std::to_string(i) + "]", error)) {
      return false;
    }
  }
  return true;
}

template <typename Record>
bool ReadField(const Field<Record>& field, const json& value, Record& record,
               const std::string& path, std::string& error) {
  return std::visit(
      [&](const auto& member) {
        if constexpr (std::is_same_v<std::decay_t<decltype(member)>, IntArray<Record>>) {
          return ReadArray(member, field.low, field.high, value, record, path, error);
        } else if constexpr (std::is_same_v<std::decay_t<decltype(member)>, EnumMember<Record>>) {
          int read = 0;
          if (!ReadBounded(value, read, field.low, field.high, path, error)) return false;
          member.set(record, read);
          return true;
        } else if constexpr (std::is_same_v<std::decay_t<decltype(member)>, double Record::*>) {
          return ReadInto(value, record.*member, path, error);
        } else {
          return ReadBounded(value, record.*member, field.low, field.high, path, error);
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

    Record& record = (state.*pool.slots)[index];
    for (const auto& [key, value] : entry.items()) {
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
          } else if constexpr (std::is_same_v<std::decay_t<decltype(member)>, EnumMember<Record>>) {
            out[field.name] = member.get(record);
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
    if (IsFree(record)) continue;
    ordered_json entry;
    entry["slot"] = slot;
    WriteFields(pool.fields, record, entry);
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool ReadState(const json& fields, GameState& state, std::string& error) {
  for (const auto& item : fields.items()) {
    // Named references rather than a structured binding: clang 14, which
    // builds the fuzzers, cannot capture a binding in the lambda below.
    const std::string& key = item.key();
    const json& value = item.value();
    if (const Field<GameState>* field = FindField<GameState>(kStateFields, key)) {
      if (!ReadField(*field, value, state, key, error)) return false;
      continue;
    }
    bool isPool = false;
    bool ok = true;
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

// Every field in the order of game_state.h, each pool listing its slots in use.
ordered_json DumpState(const GameState& state) {
  ordered_json out = ordered_json::object();
  WriteFields<GameState>(kStateFields, state, out);
  ForEachPool([&](const auto& pool) { out[pool.name] = WritePool(pool, state); });
  return out;
}

// The library's own document builder, keeping the parser's first complaint
// (without the exception's prefix) where it would otherwise throw it: the page
// is built without exceptions, and one pass both builds and explains.
class DocumentReader : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  explicit DocumentReader(json& document)
      : json_sax_dom_parser(document, /*allow_exceptions_=*/false) {}
  template <typename Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& e) {
    problem = e.what();
    const std::size_t prefixEnd = problem.find("] ");
    if (prefixEnd != std::string::npos) problem.erase(0, prefixEnd + 2);
    return false;
  }
  std::string problem;
};

}  // namespace

struct StateFields::Object {
  json fields;
};

bool StateFields::Read(std::string_view text, std::string& error) {
  auto read = std::make_shared<Object>();
  DocumentReader reader(read->fields);
  if (!json::sax_parse(text.begin(), text.end(), &reader)) {
    error = "malformed JSON: " + reader.problem;
    return false;
  }
  if (!read->fields.is_object()) {
    error = "expected a JSON object of state fields, got " + Describe(read->fields);
    return false;
  }
  object_ = std::move(read);
  return true;
}

bool StateFields::Empty() const { return object_ == nullptr || object_->fields.empty(); }

bool ApplyState(const StateFields& fields, GameState& state, std::string& error) {
  if (fields.Empty()) return true;
  // Fields are written as they are read, so the work happens on a copy that
  // replaces the state only once every field has been accepted.
  auto scratch = std::make_unique<GameState>(state);
  if (!ReadState(fields.object_->fields, *scratch, error)) return false;
  state = *scratch;
  return true;
}

std::string StateText(const GameState& state) {
  // One field per line and one pool slot per line: readable, and a diff of
  // two dumps points straight at what changed.
  const auto compact = [](const ordered_json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
  };
  const ordered_json fields = DumpState(state);
  std::string text = "{";
  const char* separator = "\n";
  for (const auto& [key, value] : fields.items()) {
    text += separator;
    text += "  " + compact(key) + ": ";
    separator = ",\n";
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
