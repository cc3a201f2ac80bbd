// Every picture, tile sheet and sound the game uses, loaded once at start-up
// and read-only afterwards. A handle that failed to load draws or plays
// nothing, so no caller ever checks one.
#pragma once

#include "platform/platform.h"

struct AssetTable {
  PictureHandle angelSheet[6];         // 6 x 1 tiles of 32 x 32
  PictureHandle enemySheet[6];         // 3 x 2 tiles of 32 x 32
  PictureHandle coinSheet[9];          // 3 x 3 tiles of 32 x 32, a row per tier
  PictureHandle enemyBulletPicture;
  PictureHandle arrowPicture;
  PictureHandle lancePicture;
  PictureHandle heartPicture;
  PictureHandle titlePicture;
  PictureHandle dayCloudSheet[2];      // upper row tile, lower row tile, 72 x 96
  PictureHandle eveningCloudSheet[2];
  PictureHandle nightCloudSheet[2];
  PictureHandle scorePopupSheet[3];    // 100, 50, 10; 24 x 12
  PictureHandle enemyLifeDigitSheet[10];  // 0..9; 8 x 12
  PictureHandle characterSheet[48];    // 6 x 8 glyphs of 16 x 16

  SoundHandle startSound;        // a game starts from the title
  SoundHandle chargeLevelSound;  // the charge reaches a new level
  SoundHandle beamSound;         // the longest charge is released
  SoundHandle spreadSound;       // the third charge band is released
  SoundHandle lanceSound;        // the second charge band is released
  SoundHandle tapSound;          // a short press is released
  SoundHandle enemyFireSound;    // an enemy fires
  SoundHandle enemyHitSound;     // a shot hits an enemy
  SoundHandle extendSound;       // an extra life is awarded
  SoundHandle stageRiseSound;    // the stage rises
  SoundHandle lifeLostSound;     // a bullet costs a spare life
  SoundHandle coinSound;         // a coin is collected
  SoundHandle lastLifeSound;     // the last life is lost
};

// The tunes are played by path and are not part of the table.
inline constexpr const char* kGameTune = "./data/quil_town008.mid";
inline constexpr const char* kGameOverJingle = "./data/quil_jingle001.mid";

// Every effect is loaded with this many voices and set to this volume (of 255).
constexpr int kEffectVoices = 3;
constexpr int kEffectVolume = 128;

// Loads the pictures, then the sounds, in the order of the tables in
// asset_table.cpp.
void LoadAssets(AssetTable& assets);
