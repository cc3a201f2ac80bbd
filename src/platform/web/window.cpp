// The page's side of the window: its title, opening and closing the backend.
// The canvas is always there, so InitPlatform cannot fail.
#include <cstdio>

#include "platform/frame_gate.h"
#include "platform/input_override.h"
#include "platform/program.h"
#include "platform/web/web_internal.h"

extern "C" void corvanet_set_title(const char* title);

namespace web_backend {
namespace {
char caption[256] = "";
bool open = false;
}  // namespace
}  // namespace web_backend

using namespace web_backend;

// A page has no window of its own to size: the canvas fills what the page gives it.
void SetWindowedMode(bool) {}

void SetWindowScale(int) {}

void SetWindowCaption(const char* text) {
  std::snprintf(caption, sizeof caption, "%s", text != nullptr ? text : "");
}

int InitPlatform() {
  if (open) return 0;
  open = true;
  // A run started with its frames skipped (the scripted mode) is never
  // seen: it leaves the page's title and sound alone.
  if (platform_common::FramesDrawn()) corvanet_set_title(caption);
  ResetDrawing();
  ClearBackBuffer();
  StartSound();
  LoadIndicator();
  return 0;
}

void ShutdownPlatform() {
  if (!open) return;
  ReleasePictures();
  StopSound();
  open = false;
}

// The page never blocks: while the tab is hidden the driver simply runs no
// frames, so here there is only a script's closing to report; the page itself
// never closes the game.
int PumpMessages() { return platform_common::ScriptClosedWindow() ? 1 : 0; }
