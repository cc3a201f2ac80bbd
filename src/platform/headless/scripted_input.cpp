// Scripted input over the headless backend: its answers are always scripted,
// so a script's frame sets them, and ending the script leaves nothing held.
#include "platform/headless/headless.h"
#include "platform/platform.h"

void ScriptFrameInput(std::uint32_t padBits, bool escapeDown, bool closeWindow) {
  headless::SetPadBits(padBits);
  headless::SetEscapeDown(escapeDown);
  // A closed window stays closed, so only the frame that closes it sets it.
  if (closeWindow) headless::SetWindowClosed(true);
}

void EndScriptedInput() {
  headless::SetPadBits(0);
  headless::SetEscapeDown(false);
  headless::SetWindowClosed(false);
}
