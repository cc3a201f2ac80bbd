#include "x_display.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

// Last: Xlib's macros would collide with the names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace damaged {
namespace {

// The game's window may be replaced between two requests about it (SDL swaps
// its first window when it picks a renderer); such a request finds nothing
// rather than ending the test program.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

XDisplay::XDisplay() {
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
  if (posix_spawnp(&server_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
    server_ = -1;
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

XDisplay::~XDisplay() {
  if (display_ != nullptr) XCloseDisplay(display_);
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
}

bool XDisplay::FocusWindow(const char* caption, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes;
        char* name = nullptr;
        const bool shown = XGetWindowAttributes(display_, children[i], &attributes) &&
                           attributes.map_state == IsViewable;
        if (shown && XFetchName(display_, children[i], &name) && name != nullptr) {
          if (std::strcmp(name, caption) == 0) found = children[i];
          XFree(name);
        }
      }
      if (children != nullptr) XFree(children);
    }
    if (found != 0) {
      // No window manager runs here: the focus is set directly, and the
      // pointer parked inside the window for good measure.
      XWarpPointer(display_, None, found, 0, 0, 0, 0, 320, 240);
      XSetInputFocus(display_, found, RevertToParent, CurrentTime);
      XSync(display_, False);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void XDisplay::Key(unsigned long keysym, bool down) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
  XFlush(display_);
}

}  // namespace damaged
