// data/ is committed; it must be exactly what the generator makes from
// assets/ today, file for file and byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <set>
#include <string>

#include "assetgen/assetgen.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = CORVANET_SOURCE_DIR;

std::set<std::string> FileNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Every file the game loads.
const std::set<std::string> kGameFiles = {
    "angel.bmp",    "enemy.bmp",    "coin.bmp",         "bullet.bmp",          "allow.bmp",
    "lance.bmp",    "heart.bmp",    "title_rx.bmp",     "cloud.bmp",           "cloud2.bmp",
    "cloud3.bmp",   "score.bmp",    "enlife.bmp",       "char.bmp",            "cursor33.wav",
    "puu21.wav",    "puu51.wav",    "pyoro21.wav",      "puu39.wav",           "push28.wav",
    "puu35.wav",    "puu64.wav",    "power34.wav",      "power37.wav",         "puu08.wav",
    "coin03.wav",   "puu46.wav",    "quil_town008.mid", "quil_jingle001.mid",
    "quil_town008.ogg", "quil_jingle001.ogg",  // the tunes' recordings, played in their stead
    "indicator.bmp",  // the sound indicator, loaded by the SDL backend itself
};

TEST(GeneratedData, CommittedFilesAreWhatTheSourcesGive) {
  testsupport::TempDir fresh;
  std::string error;
  ASSERT_TRUE(assetgen::WritePictures(kSource / "assets", fresh.path(), error)) << error;
  ASSERT_TRUE(assetgen::WriteSounds(kSource / "assets", fresh.path(), error)) << error;
  ASSERT_TRUE(assetgen::WriteTunes(kSource / "assets", fresh.path(), error)) << error;

  EXPECT_EQ(FileNames(fresh.path()), kGameFiles);
  EXPECT_EQ(FileNames(kSource / "data"), kGameFiles);
  for (const std::string& name : kGameFiles) {
    // Compared as whole strings would print kilobytes of binary on failure.
    EXPECT_TRUE(testsupport::Slurp(fresh.path() / name) == testsupport::Slurp(kSource / "data" / name))
        << name << " differs from a fresh generation: rebuild with `cmake --build build --target data`";
  }
}

TEST(GeneratedData, TwoGenerationsAreIdentical) {
  testsupport::TempDir first;
  testsupport::TempDir second;
  std::string error;
  for (const fs::path& folder : {first.path(), second.path()}) {
    ASSERT_TRUE(assetgen::WritePictures(kSource / "assets", folder, error)) << error;
    ASSERT_TRUE(assetgen::WriteSounds(kSource / "assets", folder, error)) << error;
    ASSERT_TRUE(assetgen::WriteTunes(kSource / "assets", folder, error)) << error;
  }
  for (const std::string& name : FileNames(first.path())) {
    EXPECT_TRUE(testsupport::Slurp(first.path() / name) == testsupport::Slurp(second.path() / name)) << name;
  }
}

}  // namespace
