/*
 * Names the three copies of the game the tests run and runs one of them. InstalledRun is used in
 * order: construct it, Start a program, then poll the screen or press keys, then HoldUntilEnd.
 * Every step shares the X server x and the child process game.
 */
#include "install/installed_run.h"

#include <algorithm>
#include <thread>

#include "e2e/game_run.h"

namespace install {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

Install Staged() {
  return {"staged", CORVANET_STAGED_PREFIX "/games/corvanet",
          CORVANET_STAGED_PREFIX "/share/games/corvanet/data", CORVANET_STAGED_PREFIX "/games/corvanet-sim"};
}
Install Unpacked() {
  return {"unpacked", CORVANET_UNPACKED_PREFIX "/games/corvanet",
          CORVANET_UNPACKED_PREFIX "/share/games/corvanet/data", CORVANET_UNPACKED_PREFIX "/games/corvanet-sim"};
}
// Empty data and checker paths mean neither sits beside the build-tree program.
Install BuildTree() { return {"build", CORVANET_GAME_PATH, "", ""}; }

InstalledRun::InstalledRun() {
  // dataHome is left uncreated, so a test can tell whether the game made it.
  fs::create_directory(home);
  fs::create_directory(work);
}

bool InstalledRun::Start(const std::string& program) {
  const std::string missing = e2e::MissingTools();
  EXPECT_TRUE(missing.empty()) << missing;
  EXPECT_TRUE(x.Running()) << "Xvfb did not start";
  EXPECT_TRUE(fs::exists(program)) << program << " is not there";
  // Each EXPECT above records its own failure first, so one log names every missing piece.
  if (!missing.empty() || !x.Running() || !fs::exists(program)) return false;
  // HOME and XDG_DATA_HOME point into the scratch folder, so whatever the game writes can be
  // listed afterwards.
  game = testsupport::Start({program}, {.folder = work,
                                        .environment = {"DISPLAY=" + x.name(), "WAYLAND_DISPLAY",
                                                        "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy",
                                                        "HOME=" + home.string(),
                                                        "XDG_DATA_HOME=" + dataHome.string()}});
  EXPECT_TRUE(game.Started()) << "the game did not start";
  if (!game.Started()) return false;
  const e2e::WindowId window = x.WaitForWindow(e2e::kCaption, 60s);
  EXPECT_NE(window, 0u) << "no window captioned " << e2e::kCaption;
  // Without a window manager nobody else would give the window the keyboard.
  const bool focused = window != 0 && x.Focus(window);
  EXPECT_TRUE(window == 0 || focused) << "the window did not take the keyboard focus";
  // False both when no window came and when focusing failed; either way a failure has already been
  // added.
  return focused;
}

e2e::Image InstalledRun::WaitForScreen(const std::function<bool(const e2e::Image&)>& shows, bool& shown,
                                       std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    e2e::Image image = x.Screenshot();
    // An empty screenshot counts as not shown, and the predicate is never called on it. On timeout
    // the last image is still returned for inspection.
    shown = !image.Empty() && shows(image);
    if (shown || std::chrono::steady_clock::now() >= end) return image;
    std::this_thread::sleep_for(20ms);
  }
}

int InstalledRun::HoldUntilEnd(const std::vector<std::string>& keys, std::chrono::milliseconds limit) {
  EXPECT_TRUE(x.KeysDown(keys)) << "xdotool could not press the keys";
  const int code = game.EndOrKill(limit);
  // Keys are released after the game ends or is killed, so none stay held on the server for later
  // calls.
  x.KeysUp(keys);
  return code;
}

std::vector<std::string> Contents(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // Any error, a missing folder included, ends the walk and returns whatever was gathered.
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it);
       it.increment(error)) {
    names.push_back(fs::relative(it->path(), folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace install
