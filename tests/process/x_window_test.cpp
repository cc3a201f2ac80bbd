// The game's window on a real X server (Xvfb): its caption and size, and the
// two ways it can be closed from outside, both of which must end the game
// normally.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "process/game_process.h"
#include "support/temp_dir.h"

// Last: Xlib's macros would otherwise collide with the test framework's names.
#include <X11/Xlib.h>

extern char** environ;

namespace {

using namespace gameprocess;
using namespace std::chrono_literals;

constexpr const char* kCaption = "Corvanet ver1.03";

// The game's window may vanish between two of the test's requests about it
// (SDL replaces its first window when it picks a renderer); such a request
// simply finds nothing, instead of Xlib ending the test program.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// An X server of the test's own, on a display number it picks itself.
class XServer {
 public:
  XServer() {
    XSetErrorHandler(IgnoreXError);
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
                          "-nolisten", "tcp", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // Xvfb writes its display number once it accepts clients.
    char buffer[32] = {};
    std::size_t used = 0;
    while (used < sizeof buffer - 1) {
      const ssize_t n = read(fds[0], buffer + used, sizeof buffer - 1 - used);
      if (n <= 0) break;
      used += static_cast<std::size_t>(n);
      if (std::memchr(buffer, '\n', used) != nullptr) break;
    }
    close(fds[0]);
    if (used > 0) name_ = ":" + std::string(buffer, std::strcspn(buffer, "\n"));
    if (!name_.empty()) display_ = XOpenDisplay(name_.c_str());
  }
  ~XServer() {
    if (display_ != nullptr) XCloseDisplay(display_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Display* display() const { return display_; }
  const std::string& name() const { return name_; }

  // The shown top-level window with this caption, waiting up to `limit` for it.
  Window FindWindow(const char* caption, std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned int count = 0;
      Window found = 0;
      if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && found == 0; ++i) {
          char* name = nullptr;
          XWindowAttributes attributes;
          const bool shown = XGetWindowAttributes(display_, children[i], &attributes) &&
                             attributes.map_state == IsViewable;
          if (shown && XFetchName(display_, children[i], &name) && name != nullptr) {
            if (std::strcmp(name, caption) == 0) found = children[i];
            XFree(name);
          }
        }
        if (children != nullptr) XFree(children);
      }
      if (found != 0) return found;
      std::this_thread::sleep_for(50ms);
    }
    return 0;
  }

 private:
  pid_t pid_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

class GameWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(server.display(), nullptr) << "Xvfb did not start";
    game = Start(scratch.path(), {"DISPLAY=" + server.name(), "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"});
    ASSERT_GT(game.pid, 0);
    window = server.FindWindow(kCaption, 30s);
    ASSERT_NE(window, 0u) << "no window captioned " << kCaption;
  }
  void TearDown() override {
    if (game.pid > 0 && WaitForExit(game, 0ms) == -1) {
      kill(game.pid, SIGKILL);
      waitpid(game.pid, nullptr, 0);
    }
  }

  XServer server;
  testsupport::TempDir scratch;
  Game game;
  Window window = 0;
};

TEST_F(GameWindow, OpensAWindowOf640By480WithItsCaption) {
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(server.display(), window, &attributes));
  EXPECT_EQ(attributes.width, 640);
  EXPECT_EQ(attributes.height, 480);
  kill(game.pid, SIGTERM);
  EXPECT_EQ(EndOrKill(game, 20s), 0);
}

TEST_F(GameWindow, TheCloseButtonEndsTheGameNormally) {
  // What a window manager sends when the player clicks the close button.
  Display* display = server.display();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  EXPECT_EQ(EndOrKill(game, 20s), 0);
}

TEST_F(GameWindow, AWindowDestroyedFromOutsideEndsTheGameNormally) {
  // A window torn away by another client leaves every later request on it
  // failing; that must read as a close, not crash the program.
  XDestroyWindow(server.display(), window);
  XSync(server.display(), False);
  EXPECT_EQ(EndOrKill(game, 20s), 0);
}

}  // namespace
