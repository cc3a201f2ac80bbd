#include "e2e/game_run.h"

#include <fstream>
#include <iterator>
#include <thread>

#include "e2e/screen_checks.h"

namespace e2e {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<double> GameEffect(const std::string& name) {
  return ReadEffect(CORVANET_SOURCE_DIR "/data/" + name);
}

std::vector<std::string> GameEnvironment(const std::string& display, const std::string& soundFile) {
  // No delay variable: the driver then paces its writes to the buffer's
  // length, so the file grows at about the speed of the sound.
  return {"DISPLAY=" + display,
          "WAYLAND_DISPLAY",
          "SDL_VIDEODRIVER",
          "SDL_AUDIODRIVER=disk",
          "SDL_DISKAUDIOFILE=" + soundFile,
          "SDL_DISKAUDIODELAY"};
}

GameRun::GameRun(int screenWidth, int screenHeight)
    : x(screenWidth, screenHeight), sound(scratch.File("sound.raw")), folder_(scratch.path() / "game") {}

std::string GameRun::ErrorOutput() const {
  std::ifstream in(scratch.File("stderr.txt"), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void GameRun::SetUp() {
  const std::string missing = MissingTools();
  ASSERT_TRUE(missing.empty()) << missing;
  ASSERT_TRUE(Scenery::Get().Loaded())
      << "the game's pictures could not be read from " << CORVANET_SOURCE_DIR "/data";
  ASSERT_TRUE(x.Running()) << "Xvfb did not start";

  std::error_code error;
  fs::create_directory(folder_, error);
  fs::copy(CORVANET_SOURCE_DIR "/data", folder_ / "data", fs::copy_options::recursive, error);
  ASSERT_FALSE(error) << "copying data/: " << error.message();
  StartGame();
}

void GameRun::StartGame() {
  std::vector<std::string> environment = GameEnvironment(x.name(), sound.path());
  environment.push_back("XDG_CONFIG_HOME=" + (scratch.path() / "config").string());
  for (const std::string& extra : GameExtraEnvironment()) environment.push_back(extra);
  std::vector<std::string> argv = {CORVANET_GAME_PATH};
  const std::vector<std::string> arguments = GameArguments();
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  game = testsupport::Start(argv, {.folder = folder_, .environment = environment,
                                   .errors = scratch.File("stderr.txt")});
  ASSERT_TRUE(game.Started()) << "the game did not start";
  // Generous: on a loaded machine the first window can take a while.
  window = x.WaitForWindow(kCaption, 60s);
  ASSERT_NE(window, 0u) << "no window captioned " << kCaption;
  // Keys go to the window in focus; without a window manager nobody else
  // would give it the focus.
  ASSERT_TRUE(x.Focus(window)) << "the window did not take the keyboard focus";
}

Image GameRun::Shot() const {
  Image image = x.Screenshot();
  EXPECT_FALSE(image.Empty()) << "no screenshot";
  return image;
}

Image GameRun::WaitForScreen(const std::function<bool(const Image&)>& shows, bool& shown,
                             std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  Image image;
  for (;;) {
    image = x.Screenshot();
    shown = !image.Empty() && shows(image);
    if (shown || std::chrono::steady_clock::now() >= end) return image;
    std::this_thread::sleep_for(20ms);
  }
}

Image GameRun::HoldUntil(const std::vector<std::string>& keys,
                         const std::function<bool(const Image&)>& shows, bool& shown,
                         std::chrono::milliseconds limit) const {
  shown = false;
  if (!x.KeysDown(keys)) {
    ADD_FAILURE() << "xdotool could not press the keys";
    return {};
  }
  // Never a shorter touch than a player's, whatever the screen shows.
  std::this_thread::sleep_for(80ms);
  Image image = WaitForScreen(shows, shown, limit);
  EXPECT_TRUE(x.KeysUp(keys)) << "xdotool could not release the keys";
  // The first change may show a frame that sampled the keys just before they
  // went up; the frame after it sampled them afterwards.
  EXPECT_TRUE(WaitForFrames(2)) << "the game stopped drawing";
  return image;
}

bool GameRun::WaitForFrames(int count) const {
  Image last = x.Screenshot();
  for (int i = 0; i < count; ++i) {
    bool changed = false;
    last = WaitForScreen([&](const Image& s) { return s.pixels != last.pixels; }, changed);
    if (!changed) return false;
  }
  return true;
}

int GameRun::HoldUntilEnd(const std::vector<std::string>& keys, std::chrono::milliseconds limit) {
  EXPECT_TRUE(x.KeysDown(keys)) << "xdotool could not press the keys";
  const int code = ExitCode(limit);
  x.KeysUp(keys);
  return code;
}

int GameRun::ExitCode(std::chrono::milliseconds limit) { return game.EndOrKill(limit); }

void GameRun::WaitForTitle() {
  bool shown = false;
  WaitForScreen([](const Image& s) { return TitleMatch(s) > 0.95; }, shown, 30s);
  ASSERT_TRUE(shown) << "the title screen did not come up";
}

}  // namespace e2e
