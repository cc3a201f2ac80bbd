#include "e2e/x_requests.h"

#include <X11/Xlib.h>

namespace e2e::xrequests {
namespace {

// The window may already be gone when a request names it; that is the
// request's answer, not a reason for Xlib to end the test program.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// One short connection per request: the test holds no X state between them.
class Connection {
 public:
  explicit Connection(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
    XSetErrorHandler(IgnoreError);
  }
  ~Connection() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Display* get() const { return display_; }

 private:
  Display* display_;
};

}  // namespace

bool FocusNowhere(const std::string& display) {
  Connection connection(display);
  if (connection.get() == nullptr) return false;
  XSetInputFocus(connection.get(), None, RevertToNone, CurrentTime);
  XSync(connection.get(), False);
  return true;
}

bool AskToClose(const std::string& display, unsigned long window) {
  Connection connection(display);
  Display* d = connection.get();
  if (d == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(d, window, False, NoEventMask, &event);
  XSync(d, False);
  return sent != 0;
}

}  // namespace e2e::xrequests
