// The keyboard and the first game controller, read as pad bits; the page's
// key handlers and the Gamepad API live in web_library.js.
#include <cstdint>

#include "platform/platform.h"
#include "platform/web/web_internal.h"

extern "C" {
std::uint32_t corvanet_input_pad_bits();
int corvanet_input_escape();
}

namespace web_backend {
namespace {
bool scripted = false;
std::uint32_t scriptedBits = 0;
bool scriptedEscape = false;
// What HoldPadBits fixed ReadPadBits' answer to, while `held`.
bool held = false;
std::uint32_t heldBits = 0;
}  // namespace

void SetScriptedInput(bool on) {
  scripted = on;
  scriptedBits = 0;
  scriptedEscape = false;
}

void SetScriptedFrame(std::uint32_t padBits, bool escapeDown) {
  scriptedBits = padBits;
  scriptedEscape = escapeDown;
}

}  // namespace web_backend

using namespace web_backend;

// The page watches no replays, so Tab is never asked for here.
int IsKeyDown(int scanCode) {
  if (scanCode != kKeyEscape) return 0;
  if (scripted) return scriptedEscape ? 1 : 0;
  return corvanet_input_escape() != 0 ? 1 : 0;
}

std::uint32_t ReadPadBits() {
  if (held) return heldBits;
  return scripted ? scriptedBits : corvanet_input_pad_bits();
}

void HoldPadBits(std::uint32_t bits) {
  held = true;
  heldBits = bits;
}

void ReleasePadBits() { held = false; }
