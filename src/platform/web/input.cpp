// The keyboard and the first game controller, read as pad bits; the page's
// key handlers and the Gamepad API live in web_library.js.
#include <cstdint>

#include "platform/input_override.h"
#include "platform/program.h"
#include "platform/web/web_internal.h"

extern "C" {
std::uint32_t corvanet_input_pad_bits();
int corvanet_input_escape();
int corvanet_input_tab();
}

int IsKeyDown(int scanCode) {
  int taken = 0;
  if (platform_common::TakenKeyDown(scanCode, taken)) return taken;
  if (scanCode == kKeyTab) return corvanet_input_tab() != 0 ? 1 : 0;
  if (scanCode != kKeyEscape) return 0;
  return corvanet_input_escape() != 0 ? 1 : 0;
}

std::uint32_t ReadPadBits() {
  std::uint32_t bits = 0;
  if (platform_common::TakenPadBits(bits)) return bits;
  return corvanet_input_pad_bits();
}

void HoldPadBits(std::uint32_t bits) { platform_common::HoldPadBits(bits); }

void ReleasePadBits() { platform_common::ReleasePadBits(); }

void ScriptFrameInput(std::uint32_t padBits, bool escapeDown, bool closeWindow) {
  platform_common::ScriptFrameInput(padBits, escapeDown, closeWindow);
}

void EndScriptedInput() { platform_common::EndScriptedInput(); }
