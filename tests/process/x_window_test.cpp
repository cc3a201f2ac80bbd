// The game's window on a real X server (Xvfb): its caption and size, and the
// two ways it can be closed from outside, both of which must end the game
// normally.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

// Last: Xlib's macros would otherwise collide with the test framework's names.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

constexpr const char* kCaption = "Corvanet ver1.03";

class GameWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(connection.Open()) << "Xvfb did not start";
    game = testsupport::Start({CORVANET_GAME_PATH},
                              {.folder = scratch.path(),
                               .environment = {"DISPLAY=" + server.name(), "SDL_VIDEODRIVER",
                                               "SDL_AUDIODRIVER=dummy"}});
    ASSERT_TRUE(game.Started());
    window = connection.FindWindow(kCaption, 30s);
    ASSERT_NE(window, 0u) << "no window captioned " << kCaption;
  }

  testsupport::Xvfb server;
  testsupport::XConnection connection{server.name()};
  testsupport::TempDir scratch;
  testsupport::Child game;
  testsupport::WindowId window = 0;
};

TEST_F(GameWindow, OpensAWindowOf640By480WithItsCaption) {
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(connection.display(), window, &attributes));
  EXPECT_EQ(attributes.width, 640);
  EXPECT_EQ(attributes.height, 480);
  EXPECT_EQ(game.Terminate(20s), 0);
}

TEST_F(GameWindow, TheCloseButtonEndsTheGameNormally) {
  // What a window manager sends when the player clicks the close button.
  ASSERT_TRUE(connection.AskToClose(window));
  EXPECT_EQ(game.EndOrKill(20s), 0);
}

TEST_F(GameWindow, AWindowDestroyedFromOutsideEndsTheGameNormally) {
  // A window torn away by another client leaves every later request on it
  // failing; that must read as a close, not crash the program.
  ASSERT_TRUE(connection.DestroyWindow(window));
  EXPECT_EQ(game.EndOrKill(20s), 0);
}

}  // namespace
