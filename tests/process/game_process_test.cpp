// The game binary started as a player would start it: from a folder of its
// own, with or without its data, with or without a display.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Game {
  pid_t pid = -1;
};

// Starts the game in `folder` with the environment changed as given
// ("NAME=value" sets, "NAME" removes).
Game Start(const fs::path& folder, const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(env, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string program = CORVANET_GAME_PATH;
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  Game game;
  if (posix_spawn(&game.pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) game.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return game;
}

// The exit code, or -1 if the game has not ended within `limit`.
int WaitForExit(const Game& game, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(game.pid, &status, WNOHANG) == game.pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

class GameProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("corvanet-process-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

TEST_F(GameProcess, RunsWithItsDataFolderMissingAndEndsCleanlyWhenAskedToQuit) {
  const Game game = Start(folder, {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"});
  ASSERT_GT(game.pid, 0);
  // Still running after a while: no picture, sound or tune it lacks stops it.
  EXPECT_EQ(WaitForExit(game, std::chrono::milliseconds(1500)), -1);
  // A terminate request reaches the game as a closed window: a normal end.
  kill(game.pid, SIGTERM);
  const int code = WaitForExit(game, std::chrono::seconds(20));
  if (code == -1) kill(game.pid, SIGKILL), waitpid(game.pid, nullptr, 0);
  EXPECT_EQ(code, 0);
  // The game writes nothing but its record file, and only when a game is lost.
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(GameProcess, WithoutADisplayItEndsWithMinusOne) {
  // Without a display SDL would fall back to an invisible window; the game
  // refuses to run unseen.
  const Game game = Start(folder, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                   "SDL_AUDIODRIVER=dummy"});
  ASSERT_GT(game.pid, 0);
  const int code = WaitForExit(game, std::chrono::seconds(20));
  if (code == -1) kill(game.pid, SIGKILL), waitpid(game.pid, nullptr, 0);
  EXPECT_EQ(code, 255);
}

}  // namespace
