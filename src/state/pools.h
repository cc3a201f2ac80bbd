// The four pools share one rule for taking a slot.
#pragma once

#include <cstddef>

#include "state/game_state.h"

// A slot is free while its key field is 0 (kFree, kNone).
inline bool IsFree(const Enemy& enemy) { return enemy.kind == 0; }
inline bool IsFree(const Projectile& projectile) { return projectile.kind == ProjectileKind::kFree; }
inline bool IsFree(const Coin& coin) { return coin.tier == 0; }
inline bool IsFree(const Effect& effect) { return effect.kind == EffectKind::kNone; }

// The first free slot from 0, or 0 when every slot is taken: the newcomer then
// replaces whatever slot 0 holds, which vanishes without a trace. Pools never
// grow, so a crowded screen costs the oldest thing rather than memory.
template <typename Record, std::size_t N>
int FindFreeSlot(const Record (&pool)[N]) {
  // Four slots a test while none is free: a full pool (the worst case, where
  // every newcomer looks through all of it) costs a quarter of the branches.
  std::size_t slot = 0;
  while (slot + 4 <= N && !(IsFree(pool[slot]) | IsFree(pool[slot + 1]) |
                            IsFree(pool[slot + 2]) | IsFree(pool[slot + 3]))) {
    slot += 4;
  }
  for (; slot < N; ++slot) {
    if (IsFree(pool[slot])) return static_cast<int>(slot);
  }
  return 0;
}
