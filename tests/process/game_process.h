// Starting the game binary as a child process and waiting for it, for the
// tests that run it as a player would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace gameprocess {

struct Game {
  pid_t pid = -1;
};

// Starts the game in `folder` with the environment changed as given
// ("NAME=value" sets, "NAME" removes).
Game Start(const std::filesystem::path& folder, const std::vector<std::string>& changes);

// The same for the program at `program` (an installed copy, say), with
// `arguments` after its name; standard output and error go to the files
// named, or nowhere when empty.
Game Start(const std::string& program, const std::filesystem::path& folder,
           const std::vector<std::string>& changes, const std::vector<std::string>& arguments = {},
           const std::string& outFile = {}, const std::string& errFile = {});

// The exit code, 1000 + the signal if it was killed, or -1 if the game has not
// ended within `limit`.
int WaitForExit(const Game& game, std::chrono::milliseconds limit);

// Waits up to `limit` for the exit code; a game still running then is killed.
int EndOrKill(const Game& game, std::chrono::milliseconds limit);


}  // namespace gameprocess
