// A window destroyed from outside (a killed client, `xdotool windowclose`)
// makes every later X request on it fail, and Xlib's default answer to that is
// to print and exit(1) from inside whatever call noticed. For the game that
// window is simply closed: the frame loop ends and the program exits normally.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

#include "platform/sdl/sdl_internal.h"

namespace sdl_backend {
namespace {

XErrorHandler previousHandler = nullptr;
bool installed = false;
XID windowId = 0;  // the game's X window once it is settled
bool lost = false;

int OnXError(Display* display, XErrorEvent* error) {
  // Besides the core errors, extensions such as GLX report the vanished
  // window with errors of their own that name it as the resource.
  const bool aboutOurWindow = windowId != 0 && error->resourceid == windowId;
  if (lost || aboutOurWindow || error->error_code == BadWindow ||
      error->error_code == BadDrawable) {
    lost = true;
    MarkWindowClosed();
    return 0;
  }
  return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

void WatchForLostWindow() {
  // From before the window exists: it can be destroyed while it is still
  // being set up.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (installed || driver == nullptr || std::strcmp(driver, "x11") != 0) return;
  previousHandler = XSetErrorHandler(OnXError);
  installed = true;
  lost = false;
  windowId = 0;
}

void RememberSettledWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (installed && X11Info(window, info)) windowId = info.info.x11.window;
}

void DestroyWindowQuietly(SDL_Window* window) {
  SDL_SysWMinfo info;
  Display* display = installed && X11Info(window, info) ? info.info.x11.display : nullptr;
  SDL_DestroyWindow(window);
  // X reports an error when its reply arrives, which for the requests that
  // tear a lost window down may be after SDL has put Xlib's own handler back.
  // Collect them now, while ours still answers.
  if (display != nullptr) XSync(display, False);
}

}  // namespace sdl_backend
