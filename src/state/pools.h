// The four pools share one rule for taking a slot.
#pragma once

#include <cstddef>

#include "state/game_state.h"

// A slot is free while its key field is 0 (kFree, kNone).
inline bool IsFree(const Enemy& enemy) { return enemy.kind == 0; }
inline bool IsFree(const Projectile& projectile) { return projectile.kind == ProjectileKind::kFree; }
inline bool IsFree(const Coin& coin) { return coin.tier == 0; }
inline bool IsFree(const Effect& effect) { return effect.kind == EffectKind::kNone; }

// The first free slot at or after `from`, or N when there is none.
template <typename Record, std::size_t N>
std::size_t FirstFreeFrom(const Record (&pool)[N], std::size_t from) {
  // Four slots a test while none is free: a full pool (the worst case, where
  // every newcomer looks through all of it) costs a quarter of the branches.
  std::size_t slot = from;
  while (slot + 4 <= N && !(IsFree(pool[slot]) | IsFree(pool[slot + 1]) |
                            IsFree(pool[slot + 2]) | IsFree(pool[slot + 3]))) {
    slot += 4;
  }
  for (; slot < N; ++slot) {
    if (IsFree(pool[slot])) return slot;
  }
  return N;
}

// The first free slot from 0, or 0 when every slot is taken: the newcomer then
// replaces whatever slot 0 holds, which vanishes without a trace. Pools never
// grow, so a crowded screen costs the oldest thing rather than memory.
template <typename Record, std::size_t N>
int FindFreeSlot(const Record (&pool)[N]) {
  const std::size_t slot = FirstFreeFrom(pool, 0);
  return slot < N ? static_cast<int>(slot) : 0;
}

// FindFreeSlot for newcomers placed one after another while nothing in the
// pool is freed, each filled before the next is asked for. Every slot below
// the last one handed out is then taken, so the next search starts past it,
// and a pool once found full stays full: a step that fills a crowded pool
// many times over looks through it once.
template <typename Record, std::size_t N>
class SlotTaker {
 public:
  explicit SlotTaker(const Record (&pool)[N]) : pool_(pool) {}

  int Next() {
    const std::size_t slot = from_ < N ? FirstFreeFrom(pool_, from_) : N;
    if (slot == N) {
      from_ = N;
      return 0;
    }
    from_ = slot + 1;
    return static_cast<int>(slot);
  }

 private:
  const Record (&pool_)[N];
  std::size_t from_ = 0;
};
