/*
 * Lets the scaled-window test see an SDL window from the X server's side and act on it as a window
 * manager would. XWindowOf gives the X id that Grab and Resize take. Grab copies what the server
 * shows into a Capture of 24-bit colours. Resize moves and sizes the window and syncs.
 * WaitForWindowManager polls until a manager owns screen 0. Every call takes a Display open on the
 * server SDL draws to.
 */
#include "window_capture.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace window_capture {

unsigned long XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo checks the version field against the library's, so it has to be filled
  // before the call.
  SDL_VERSION(&info.version);
  // A failed query or another windowing system both give 0, the X id of no window.
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

Capture Grab(Display* display, unsigned long window, int frame) {
  Capture shot;
  shot.frame = frame;
  XWindowAttributes attributes;
  // When the window cannot be read, the shot keeps its frame number but is 0 x 0 with no pixels.
  if (XGetWindowAttributes(display, window, &attributes) == 0) return shot;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return shot;
  shot.width = attributes.width;
  shot.height = attributes.height;
  // Sized in size_t so the product cannot overflow int; 1280 x 960 gives 1228800 pixels.
  shot.pixels.resize(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height));
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      // The mask keeps only the low 24 bits, so 0xFF102030 becomes 0x102030 and a pad byte cannot
      // make equal colours compare unequal.
      shot.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(shot.width) + static_cast<std::size_t>(x)] =
          static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
    }
  }
  XDestroyImage(image);
  return shot;
}

void Resize(Display* display, unsigned long window, int width, int height) {
  XMoveResizeWindow(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // XSync blocks until the server has handled the move and resize, so the next read sees the new
  // size.
  XSync(display, False);
}

bool WaitForWindowManager(Display* display) {
  // A window manager owns the selection WM_Sn of its screen.
  const Atom selection = XInternAtom(display, "WM_S0", False);
  // 1000 tries of 10 ms each gives the ten seconds the header promises.
  for (int tries = 0; tries < 1000; ++tries) {
    // An owner of 0 is None, meaning no window manager has the screen yet.
    if (XGetSelectionOwner(display, selection) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace window_capture
