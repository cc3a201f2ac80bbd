/*
 * Runs a private Xvfb that picks its own free display and reports it over a pipe, and talks to an
 * X server through one Xlib connection. The Xvfb constructor starts the server and reads the
 * number back; Stop and the destructor ask the server to end. XConnection installs a process-wide
 * error handler that ignores errors. Each request ends with XSync, so it has taken effect, and any
 * error has been swallowed, before the call returns.
 */
#include "support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <thread>

// Last: Xlib's macros would collide with the names above.
#include <X11/Xlib.h>

namespace testsupport {
namespace {

using namespace std::chrono_literals;

// Xvfb prints its display number on the descriptor once it accepts clients;
// an unlucky start may never get there, so the wait has an end.
std::string ReadDisplayNumber(int fd, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  std::string text;
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd watch{fd, POLLIN, 0};
    if (poll(&watch, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[32];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return {};
    text.append(buffer, static_cast<std::size_t>(n));
  }
  text.resize(text.find('\n'));
  // "7\n" becomes ":7". An empty string, which is also returned on a timeout or end of file, means
  // the server did not come up.
  return text.empty() ? std::string() : ":" + text;
}

// Returning here, instead of exiting as Xlib's default handler does, lets a request on a vanished
// window fail quietly.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

Xvfb::Xvfb(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) return;
  // Only the writing end goes to the server.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  // For the defaults this is "640x480x24".
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  server_ = Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"});
  // Closing the parent's writing end lets a server that dies early give end of file instead of a
  // 30 s wait.
  close(fds[1]);
  if (server_.Started()) name_ = ReadDisplayNumber(fds[0], 30s);
  close(fds[0]);
}

Xvfb::~Xvfb() { Stop(); }

void Xvfb::Stop() {
  // Asked, not killed, so that it removes its socket and lock file.
  server_.Terminate(20s);
}

XConnection::XConnection(const std::string& display) {
  XSetErrorHandler(IgnoreXError);
  display_ = XOpenDisplay(display.c_str());
}

XConnection::~XConnection() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

WindowId XConnection::FindWindow(const std::string& caption, std::chrono::milliseconds limit) const {
  if (display_ == nullptr) return 0;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    // Only the root's direct children, the top-level windows, are searched, and windows that are
    // not viewable are skipped.
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        const bool shown = XGetWindowAttributes(display_, children[i], &attributes) &&
                           attributes.map_state == IsViewable;
        if (shown && XFetchName(display_, children[i], &name) && name != nullptr) {
          if (caption == name) found = children[i];
          XFree(name);
        }
      }
      // The list is fetched afresh and freed on every pass, so windows created or destroyed
      // between passes are seen.
      if (children != nullptr) XFree(children);
    }
    if (found != 0) return found;
    if (std::chrono::steady_clock::now() >= end) return 0;
    std::this_thread::sleep_for(50ms);
  }
}

bool XConnection::Focus(WindowId window) const {
  if (display_ == nullptr) return false;
  // The pointer lands at 320, 240 inside the window, the middle of a window of the default 640 x
  // 480.
  XWarpPointer(display_, None, window, 0, 0, 0, 0, 320, 240);
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  XSync(display_, False);
  return true;
}

bool XConnection::FocusNowhere() const {
  if (display_ == nullptr) return false;
  XSetInputFocus(display_, None, RevertToNone, CurrentTime);
  XSync(display_, False);
  return true;
}

bool XConnection::AskToClose(WindowId window) const {
  if (display_ == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With no event mask, the event goes to the client that created the window. The result only says
  // whether Xlib could send it, not whether the window still exists.
  const Status sent = XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
  return sent != 0;
}

bool XConnection::DestroyWindow(WindowId window) const {
  if (display_ == nullptr) return false;
  XDestroyWindow(display_, window);
  XSync(display_, False);
  return true;
}

}  // namespace testsupport
