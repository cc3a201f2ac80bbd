/*
 * Loads every picture and sound effect into an AssetTable by walking two fixed tables in order,
 * pictures first. A picture row either fills one handle or cuts a grid file into tiles written
 * into a handle array. A sound row names the AssetTable field that its handle goes into, and each
 * listed field is written once.
 */
#include "state/asset_table.h"

#include <cstddef>

namespace {

// A single picture has no grid: columns 0.
struct PictureEntry {
  const char* path;
  // Returns where the tiles go: a sheet array decays to its first handle, while a single picture
  // gives its one handle's address.
  PictureHandle* (*handles)(AssetTable&);
  // In every grid row, tiles is columns times rows (coin 3 x 3 = 9, characters 6 x 8 = 48) and
  // equals the length of the AssetTable array filled.
  int tiles, columns, rows, tileWidth, tileHeight;
};

// Loading order is this table's order.
const PictureEntry kPictures[] = {
    {"./data/angel.bmp", [](AssetTable& a) { return a.angelSheet; }, 6, 6, 1, 32, 32},
    {"./data/enemy.bmp", [](AssetTable& a) { return a.enemySheet; }, 6, 3, 2, 32, 32},
    {"./data/coin.bmp", [](AssetTable& a) { return a.coinSheet; }, 9, 3, 3, 32, 32},
    {"./data/bullet.bmp", [](AssetTable& a) { return &a.enemyBulletPicture; }, 1, 0, 0, 0, 0},
    {"./data/allow.bmp", [](AssetTable& a) { return &a.arrowPicture; }, 1, 0, 0, 0, 0},
    {"./data/lance.bmp", [](AssetTable& a) { return &a.lancePicture; }, 1, 0, 0, 0, 0},
    {"./data/heart.bmp", [](AssetTable& a) { return &a.heartPicture; }, 1, 0, 0, 0, 0},
    {"./data/title_rx.bmp", [](AssetTable& a) { return &a.titlePicture; }, 1, 0, 0, 0, 0},
    {"./data/cloud.bmp", [](AssetTable& a) { return a.dayCloudSheet; }, 2, 1, 2, 72, 96},
    {"./data/cloud2.bmp", [](AssetTable& a) { return a.eveningCloudSheet; }, 2, 1, 2, 72, 96},
    {"./data/cloud3.bmp", [](AssetTable& a) { return a.nightCloudSheet; }, 2, 1, 2, 72, 96},
    {"./data/score.bmp", [](AssetTable& a) { return a.scorePopupSheet; }, 3, 3, 1, 24, 12},
    {"./data/enlife.bmp", [](AssetTable& a) { return a.enemyLifeDigitSheet; }, 10, 10, 1, 8, 12},
    {"./data/char.bmp", [](AssetTable& a) { return a.characterSheet; }, 48, 6, 8, 16, 16},
};

struct SoundEntry {
  const char* path;
  // A pointer to a member, so one loop can assign any SoundHandle field; adding a sound needs both
  // a new field and a row here.
  SoundHandle AssetTable::*handle;
};

const SoundEntry kSounds[] = {
    {"./data/cursor33.wav", &AssetTable::startSound},
    {"./data/puu21.wav", &AssetTable::chargeLevelSound},
    {"./data/puu51.wav", &AssetTable::beamSound},
    {"./data/pyoro21.wav", &AssetTable::spreadSound},
    {"./data/puu39.wav", &AssetTable::lanceSound},
    {"./data/push28.wav", &AssetTable::tapSound},
    {"./data/puu35.wav", &AssetTable::enemyFireSound},
    {"./data/puu64.wav", &AssetTable::enemyHitSound},
    {"./data/power34.wav", &AssetTable::extendSound},
    {"./data/power37.wav", &AssetTable::stageRiseSound},
    {"./data/puu08.wav", &AssetTable::lifeLostSound},
    {"./data/coin03.wav", &AssetTable::coinSound},
    {"./data/puu46.wav", &AssetTable::lastLifeSound},
};

}  // namespace

void LoadAssets(AssetTable& assets) {
  // Load results are never checked: a failed handle already draws nothing.
  for (const PictureEntry& entry : kPictures) {
    PictureHandle* handles = entry.handles(assets);
    // A columns value of 0 marks a single picture; that row's other sizes are never read.
    if (entry.columns == 0) {
      *handles = LoadPicture(entry.path);
    } else {
      LoadPictureGrid(entry.path, entry.tiles, entry.columns, entry.rows, entry.tileWidth,
                      entry.tileHeight, handles);
    }
  }
  for (const SoundEntry& entry : kSounds) {
    // Every effect is loaded with kEffectVoices (3) voices and then set to kEffectVolume (128),
    // each through the field the row names.
    assets.*entry.handle = LoadEffectSound(entry.path, kEffectVoices);
    SetEffectVolume(kEffectVolume, assets.*entry.handle);
  }
}
