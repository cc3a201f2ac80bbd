// Running the desktop tools the tests drive the game with (Xvfb, xdotool,
// ImageMagick's import) as child processes with a time limit each.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace e2e {

// Whether `program` can be run: an absolute path that is executable, or a
// bare name found on PATH.
bool ToolExists(const std::string& program);

// Runs `argv` (argv[0] looked up on PATH unless it holds a slash) with the
// environment changed as given ("NAME=value" sets, "NAME" removes). Standard
// output is kept in `output` when it is not null; standard error is dropped.
// Returns the exit code, 1000 + the signal if it died of one, or -1 if it
// could not be started or had to be killed after `limit`.
int RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& envChanges,
            std::chrono::milliseconds limit, std::string* output = nullptr);

}  // namespace e2e
