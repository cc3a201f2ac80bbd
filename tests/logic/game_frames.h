// Whole frames of the game over the recording backend, with the pad held as a
// test says, and small readers for what a frame drew and played.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "state/asset_table.h"
#include "state/game_state.h"
#include "support/temp_dir.h"

namespace gametest {

class GameFrames : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One frame with these pad bits held; its drawing and sound calls.
  std::vector<headless::Call> Frame(std::uint32_t padBits = 0);
  // Several frames with the same bits; the calls of the last one.
  std::vector<headless::Call> Frames(int count, std::uint32_t padBits = 0);
  // From the title, a game started with Z and these directions; the calls of
  // that first frame of play.
  std::vector<headless::Call> StartGame(std::uint32_t directions = 0);
  // A game under way with no key held: started, its starting press's shot
  // fired and cleared away, the first wave gone but for one idle enemy far
  // off that keeps the next wave 300 frames away, the angel at (x, y).
  void Playing(double x = 320, double y = 240);

  GameState state{};
  AssetTable assets{};
  // The working folder while the test runs, where a lost game leaves its
  // record file.
  testsupport::TempDir workDir;

 private:
  std::filesystem::path savedWorkDir_;
};

// A picture drawn: where, and which file and tile.
struct Drawn {
  int x, y;
  std::string file;
  int tile;
  bool operator==(const Drawn&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Drawn& d);

// A picture drawn turned about its centre.
struct Turned {
  int x, y;
  double angle;
  std::string file;
  bool operator==(const Turned&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Turned& t);

// Every DrawPictureRotated of the frame, in order.
std::vector<Turned> TurnedPictures(const std::vector<headless::Call>& calls);

// Every DrawPicture of the frame, in order, optionally only of one file.
std::vector<Drawn> Pictures(const std::vector<headless::Call>& calls, const std::string& file = "");
// The files of every PlayEffect, in order.
std::vector<std::string> Effects(const std::vector<headless::Call>& calls);
// Every call of one operation, in order.
std::vector<headless::Call> CallsOf(const std::vector<headless::Call>& calls, headless::Op op);

// Glyphs of the character sheet drawn on row `y`, left to right as drawn:
// {tile, x} pairs.
std::vector<std::pair<int, int>> GlyphsOnRow(const std::vector<headless::Call>& calls, int y);

}  // namespace gametest
