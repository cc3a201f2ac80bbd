#include "enemies/drawing.h"

#include "platform/platform.h"
#include "state/pixels.h"

namespace {

constexpr int kHalfSize = 16;
// Three frames of the wing beat, ten frames each.
constexpr int kBeatFrames = 10;
constexpr int kBeatTiles = 3;
// The digits stand 30 pixels above the centre, tens and units 8 apart.
constexpr int kDigitsAbove = 30;
constexpr int kTensLeft = -4;
constexpr int kUnitsLeft = 4;

// Play defeats an enemy the moment its hit points drop below 1, but a state
// loaded with such a live enemy shows 0 rather than reaching outside the sheet.
int HitPointsShown(int hp) { return hp < 0 ? 0 : hp; }

}  // namespace

void DrawEnemies(const GameState& state, const AssetTable& assets) {
  for (const Enemy& e : state.EnemyPool) {
    if (e.kind == 0) continue;
    const int x = ToPixel(e.x);
    const int y = ToPixel(e.y);
    const int tile = e.age % (kBeatFrames * kBeatTiles) / kBeatFrames;
    DrawPicture(x - kHalfSize, y - kHalfSize, assets.enemySheet[tile]);
    const int hp = HitPointsShown(e.hp);
    if (hp / 10 != 0) {
      DrawPicture(x + kTensLeft, y - kDigitsAbove, assets.enemyLifeDigitSheet[hp / 10 % 10]);
    }
    DrawPicture(x + kUnitsLeft, y - kDigitsAbove, assets.enemyLifeDigitSheet[hp % 10]);
  }
}
