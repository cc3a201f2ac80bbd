/*
 * Starts the game binary with posix_spawn in a chosen working folder, with the test's own
 * environment changed as asked and its output and errors sent to files or /dev/null, then watches
 * for its end. Start returns a Game holding the child's pid, or -1 when spawning failed.
 * WaitForExit polls that pid without blocking, and EndOrKill builds on it, killing and reaping a
 * game still running at the limit.
 */
#include "process/game_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace gameprocess {

// Runs the built game with no arguments; both output streams go to /dev/null through the defaults.
Game Start(const std::filesystem::path& folder, const std::vector<std::string>& changes) {
  return Start(CORVANET_GAME_PATH, folder, changes);
}

Game Start(const std::string& program, const std::filesystem::path& folder,
           const std::vector<std::string>& changes, const std::vector<std::string>& arguments,
           const std::string& outFile, const std::string& errFile) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& change : changes) {
    // A change without '=' yields the whole string as the name, so "DISPLAY" only removes, while
    // "DISPLAY=:1" removes the old entry and then adds the new one.
    const std::string name = change.substr(0, change.find('='));
    // Matching the name with its '=' keeps "SDL_VIDEODRIVER" from removing a longer name that
    // merely begins with it.
    std::erase_if(env, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  std::vector<char*> envp;
  // These pointers point into `env` and `words`, which must stay unchanged until posix_spawn has
  // run.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // Not the test's own output: a game left running by a crashed test would
  // otherwise hold the test runner's pipe open and stall the whole run.
  const int create = O_WRONLY | O_CREAT | O_TRUNC;
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.empty() ? "/dev/null" : outFile.c_str(),
                                   create, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.empty() ? "/dev/null" : errFile.c_str(),
                                   create, 0644);
  Game game;
  // A failed spawn leaves pid -1, the same as a default Game.
  if (posix_spawn(&game.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    game.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return game;
}

int WaitForExit(const Game& game, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    // WNOHANG returns 0 while the child runs; for pid -1 waitpid fails each time, so the loop ends
    // with -1 at the limit.
    if (waitpid(game.pid, &status, WNOHANG) == game.pid) {
      // A game killed by SIGKILL (9) reads as 1009, apart from any exit code 0–255.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

int EndOrKill(const Game& game, std::chrono::milliseconds limit) {
  const int code = WaitForExit(game, limit);
  if (code == -1) {
    kill(game.pid, SIGKILL);
    // Waiting after the kill reaps the child; the caller still gets -1.
    waitpid(game.pid, nullptr, 0);
  }
  return code;
}


}  // namespace gameprocess
