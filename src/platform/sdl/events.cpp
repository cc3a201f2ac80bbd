// The message pump: closing, the background pause, the full screen keys and
// the keyboard.
#include "platform/input_override.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

namespace sdl_backend {
namespace {

bool closed = false;
// A window manager may never report focus at all (a bare X server has none),
// so the window counts as in front until told otherwise.
bool active = true;

// How long one wait in the background lasts before looking again; events end
// it early, so this only bounds how stale the loop can get.
constexpr int kBackgroundWaitMs = 250;

void SetActive(bool nowActive) {
  if (nowActive == active) return;
  active = nowActive;
  PauseSound(!nowActive);
}

bool IsFullScreenToggle(const SDL_KeyboardEvent& key) {
  if (key.repeat != 0) return false;
  const SDL_Scancode code = key.keysym.scancode;
  if (code == SDL_SCANCODE_F11) return true;
  const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
  return enter && (key.keysym.mod & KMOD_ALT) != 0;
}

void ToggleFullScreen() {
  SDL_Window* window = Window();
  if (window == nullptr) return;
  // SDL_WINDOW_FULLSCREEN is part of SDL_WINDOW_FULLSCREEN_DESKTOP, so this
  // catches either kind of full screen.
  const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window, full ? 0u : Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP});
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      closed = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
      SetActive(false);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      SetActive(true);
      break;
    default:
      break;
  }
}

void Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closed = true;
      break;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event.window);
      break;
    case SDL_KEYDOWN:
      if (IsFullScreenToggle(event.key)) ToggleFullScreen();
      HandleSoundKey(event.key);
      HandleKeyEvent(event.key);
      break;
    case SDL_KEYUP:
      HandleKeyEvent(event.key);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      HandleButtonEvent(event.cbutton);
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
      HandleControllerEvent(event);
      break;
    default:
      break;
  }
}

}  // namespace

void ResetEvents() {
  closed = false;
  active = true;
}

void MarkWindowClosed() { closed = true; }

}  // namespace sdl_backend

using namespace sdl_backend;

int PumpMessages() {
  // The window's own messages are handled while a script plays too, so that
  // it still answers the desktop; closing it counts either way.
  const bool scriptClosed = platform_common::ScriptClosedWindow();
  if (Window() == nullptr) return closed || scriptClosed ? 1 : 0;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) Handle(event);
  // In the background the game stands still right here. The frame schedule
  // notices the gap by itself and starts afresh instead of catching up.
  while (!active && !closed && !scriptClosed) {
    if (SDL_WaitEventTimeout(&event, kBackgroundWaitMs) != 0) Handle(event);
  }
  return closed || scriptClosed ? 1 : 0;
}
