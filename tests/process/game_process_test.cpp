// The game binary started as a player would start it: from a folder of its
// own, with or without its data, with or without a display.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class GameProcess : public ::testing::Test {
 protected:
  // The game in the scratch folder, with the environment changed as given.
  testsupport::Child Start(const std::vector<std::string>& environment) const {
    return testsupport::Start({CORVANET_GAME_PATH}, {.folder = folder, .environment = environment});
  }

  testsupport::TempDir scratch;
  const fs::path& folder = scratch.path();
};

TEST_F(GameProcess, RunsWithItsDataFolderMissingAndEndsCleanlyWhenAskedToQuit) {
  testsupport::Child game = Start({"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"});
  ASSERT_TRUE(game.Started());
  // Still running after a while: no picture, sound or tune it lacks stops it.
  EXPECT_EQ(game.WaitForExit(1500ms), -1);
  // A terminate request reaches the game as a closed window: a normal end.
  EXPECT_EQ(game.Terminate(20s), 0);
  // The game writes nothing but its record file, and only when a game is lost.
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(GameProcess, WithoutADisplayItEndsWithMinusOne) {
  // Without a display SDL would fall back to an invisible window; the game
  // refuses to run unseen.
  testsupport::Child game = Start({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"});
  ASSERT_TRUE(game.Started());
  EXPECT_EQ(game.EndOrKill(20s), 255);
}

}  // namespace
