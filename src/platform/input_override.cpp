/*
 * Keeps one shared record of pad bits the program holds and of a script's frame input, and answers
 * the backend's reads from it before any device is read. Held bits outrank scripted ones in
 * TakenPadBits, while key and window answers come only from a script. EndScriptedInput clears just
 * the script's part, and ForgetTakenInput clears both.
 */
#include "platform/input_override.h"

#include "platform/platform.h"

namespace platform_common {
namespace {

struct TakenInput {
  bool held = false;
  std::uint32_t heldBits = 0;
  bool scripted = false;
  std::uint32_t scriptedBits = 0;
  bool scriptedEscape = false;
  bool scriptClosed = false;
};

TakenInput taken;

}  // namespace

void HoldPadBits(std::uint32_t bits) {
  taken.held = true;
  taken.heldBits = bits;
}

void ReleasePadBits() { taken.held = false; }

void ScriptFrameInput(std::uint32_t padBits, bool escapeDown, bool closeWindow) {
  taken.scripted = true;
  taken.scriptedBits = padBits;
  taken.scriptedEscape = escapeDown;
  // A closed window stays closed.
  if (closeWindow) taken.scriptClosed = true;
}

void EndScriptedInput() {
  taken.scripted = false;
  taken.scriptedBits = 0;
  taken.scriptedEscape = false;
  taken.scriptClosed = false;
}

void ForgetTakenInput() { taken = TakenInput{}; }

bool TakenPadBits(std::uint32_t& bits) {
  if (taken.held) {
    bits = taken.heldBits;
    return true;
  }
  if (taken.scripted) {
    bits = taken.scriptedBits;
    return true;
  }
  return false;
}

bool TakenKeyDown(int scanCode, int& down) {
  if (!taken.scripted) return false;
  // While scripted, every key but Escape reads up: kKeyTab gives 0 even with scriptedEscape set.
  down = scanCode == kKeyEscape && taken.scriptedEscape ? 1 : 0;
  return true;
}

bool ScriptClosedWindow() { return taken.scripted && taken.scriptClosed; }

}  // namespace platform_common
