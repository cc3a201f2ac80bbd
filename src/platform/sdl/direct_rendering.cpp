// Whether OpenGL in this window would run on a graphics card. An X server
// that offers no direct rendering (a virtual frame buffer, a remote desktop, a
// machine without a GPU) leaves OpenGL to Mesa's software rasteriser, which
// takes a few hundred milliseconds and some 90 MB to start and then draws the
// game's small picture no faster than SDL's own software renderer does.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/sdl/sdl_internal.h"

namespace sdl_backend {

bool LacksDirectRendering(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // Only X11 can be asked; elsewhere SDL's own choice stands.
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  Display* display = info.info.x11.display;
  int opcode = 0;
  int firstEvent = 0;
  int firstError = 0;
  const bool dri3 = XQueryExtension(display, "DRI3", &opcode, &firstEvent, &firstError) != False;
  const bool dri2 = XQueryExtension(display, "DRI2", &opcode, &firstEvent, &firstError) != False;
  return !dri3 && !dri2;
}

}  // namespace sdl_backend
