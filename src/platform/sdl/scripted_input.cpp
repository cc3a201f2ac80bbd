// Scripted input over the SDL backend: the pad bits held as a replay holds
// them, Escape answered from the script, and a scripted close treated as any
// other close of the window.
#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

void ScriptFrameInput(std::uint32_t padBits, bool escapeDown, bool closeWindow) {
  HoldPadBits(padBits);
  sdl_backend::ScriptEscape(escapeDown ? 1 : 0);
  if (closeWindow) sdl_backend::MarkWindowClosed();
}

void EndScriptedInput() {
  ReleasePadBits();
  sdl_backend::ScriptEscape(-1);
}
