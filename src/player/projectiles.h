// The one pool of every missile in flight: the angel's arrows and lances and
// the enemies' bullets. Creators take the first free slot (FindFreeSlot); this
// file ages, frees, draws and moves them.
#pragma once

#include "state/asset_table.h"
#include "state/game_state.h"
#include "state/pools.h"

// Fills a record as a new projectile, one frame old. Every creator uses it.
void InitProjectile(Projectile& record, double x, double y, double heading, double speed,
                    ProjectileKind kind, int damage);

// Every frame of unpaused play: one frame older, lances gone after four frames,
// and each enemy bullet tested against the angel. True when a bullet took the
// last life: the frame then offers the final score to the record.
bool AgeProjectiles(GameState& state, const AssetTable& assets);

// Frees what has left the field (-32..672 across, -32..512 down, the bounds
// inside), once per frame of unpaused play after the shots met the enemies.
void CullProjectiles(Projectile (&pool)[kProjectileSlots]);

// Every live projectile turned to its heading, in slot order, so later slots
// lie on top.
void DrawProjectiles(const Projectile (&pool)[kProjectileSlots], const AssetTable& assets);

// One step along each live projectile's heading, in every scene, after the
// present.
void MoveProjectiles(Projectile (&pool)[kProjectileSlots]);
