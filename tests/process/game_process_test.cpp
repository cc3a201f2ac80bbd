// The game binary started as a player would start it: from a folder of its
// own, with or without its data, with or without a display.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>

#include "process/game_process.h"
#include "support/temp_dir.h"

namespace {

using namespace gameprocess;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

class GameProcess : public ::testing::Test {
 protected:
  testsupport::TempDir scratch;
  const fs::path& folder = scratch.path();
};

TEST_F(GameProcess, RunsWithItsDataFolderMissingAndEndsCleanlyWhenAskedToQuit) {
  const Game game = Start(folder, {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"});
  ASSERT_GT(game.pid, 0);
  // Still running after a while: no picture, sound or tune it lacks stops it.
  EXPECT_EQ(WaitForExit(game, 1500ms), -1);
  // A terminate request reaches the game as a closed window: a normal end.
  kill(game.pid, SIGTERM);
  EXPECT_EQ(EndOrKill(game, 20s), 0);
  // The game writes nothing but its record file, and only when a game is lost.
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(GameProcess, WithoutADisplayItEndsWithMinusOne) {
  // Without a display SDL would fall back to an invisible window; the game
  // refuses to run unseen.
  const Game game = Start(folder, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                   "SDL_AUDIODRIVER=dummy"});
  ASSERT_GT(game.pid, 0);
  EXPECT_EQ(EndOrKill(game, 20s), 255);
}

}  // namespace
