// Scripted input over the browser backend: the page's keys and pads are left
// unread while a script answers for them.
#include "platform/platform.h"
#include "platform/web/web_internal.h"

void ScriptFrameInput(std::uint32_t padBits, bool escapeDown, bool closeWindow) {
  web_backend::SetScriptedInput(true);
  web_backend::SetScriptedFrame(padBits, escapeDown);
  // A closed window stays closed, so only the frame that closes it sets it.
  if (closeWindow) web_backend::MarkClosed();
}

void EndScriptedInput() {
  web_backend::SetScriptedInput(false);
  web_backend::ResetClosed();
}
