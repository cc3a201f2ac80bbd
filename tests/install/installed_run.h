// One run of an installed copy of the game under an X server of the test's
// own: a scratch home, XDG data folder and working folder, the window found
// and given the keyboard.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/picture.h"
#include "e2e/x_server.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace install {

// The program and data of each install the tests look at.
struct Install {
  const char* name;
  std::string program;
  std::string data;     // empty: none beside the program
  std::string checker;  // the replay checker, corvanet-sim; empty: none beside the program
};
Install Staged();    // cmake --install into a staging root
Install Unpacked();  // the Debian package, unpacked
Install BuildTree(); // build/corvanet, with no installed data beside it

// Test names show which install, not the object's bytes.
inline void PrintTo(const Install& install, std::ostream* out) { *out << install.name; }

class InstalledRun {
 public:
  InstalledRun();

  // Starts `program` in the working folder; false (with a failure added)
  // when it did not start or no window came.
  bool Start(const std::string& program);

  // Screenshots until `shows` holds for one, or `limit` passes.
  e2e::Image WaitForScreen(const std::function<bool(const e2e::Image&)>& shows, bool& shown,
                           std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

  // Holds the keys until the game ends; its exit code, or -1 (killed) after `limit`.
  int HoldUntilEnd(const std::vector<std::string>& keys,
                   std::chrono::milliseconds limit = std::chrono::seconds(20));

  testsupport::TempDir scratch;
  const std::filesystem::path home = scratch.path() / "home";
  const std::filesystem::path dataHome = scratch.path() / "xdg-data";
  const std::filesystem::path work = scratch.path() / "work";
  e2e::XServer x;
  testsupport::Child game;
};

// The names in `folder`, sorted, with the folders below it as "a/b".
std::vector<std::string> Contents(const std::filesystem::path& folder);

}  // namespace install
