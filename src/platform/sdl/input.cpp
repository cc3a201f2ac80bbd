// The keyboard and the first game controller, read as pad bits.
#include <cstdint>
#include <string>

#include "platform/input_override.h"
#include "platform/program.h"
#include "platform/sdl/sdl_internal.h"

namespace sdl_backend {
namespace {

SDL_GameController* controller = nullptr;
std::string mappingFile;

// The keyboard as the events left it, and the keys and buttons that went down
// since the pad bits were last read. Pad bits are read once a frame, so a key
// pressed and let go between two readings would otherwise never be seen.
bool keyDown[SDL_NUM_SCANCODES];
bool keyTapped[SDL_NUM_SCANCODES];
bool escapeTapped = false;
int scriptedEscape = -1;  // ScriptEscape's answer, or -1 for the keyboard's
bool buttonTapped[SDL_CONTROLLER_BUTTON_MAX];

// A resting stick never sits exactly at the centre; this much either way is
// still "let go".
constexpr int kStickDeadZone = 8000;

void OpenFirstController() {
  const int count = SDL_NumJoysticks();
  for (int device = 0; device < count && controller == nullptr; ++device) {
    if (SDL_IsGameController(device)) controller = SDL_GameControllerOpen(device);
  }
}

bool Pressed(SDL_GameControllerButton button) {
  return buttonTapped[button] || SDL_GameControllerGetButton(controller, button) != 0;
}

void ForgetKeys() {
  SDL_zeroa(keyDown);
  SDL_zeroa(keyTapped);
  SDL_zeroa(buttonTapped);
  escapeTapped = false;
}

bool IsOurController(SDL_JoystickID which) {
  return controller != nullptr &&
         which == SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
}

bool Active(const PadInput& input) {
  if (!input.axis) return Pressed(static_cast<SDL_GameControllerButton>(input.index));
  const int position =
      SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(input.index));
  return input.sign < 0 ? position < -kStickDeadZone : position > kStickDeadZone;
}

// Whether any button (axes false) or any stick half (axes true) bound to the
// bit is pushed.
bool AnyActive(std::uint32_t bit, bool axes) {
  const PadInput* inputs = nullptr;
  const int count = PadInputsOf(bit, inputs);
  for (int i = 0; i < count; ++i) {
    if (inputs[i].axis == axes && Active(inputs[i])) return true;
  }
  return false;
}

// -1, 0 or +1 between two opposite bits. The buttons win when they point one
// way; otherwise the sticks decide. Either way only one side can come out.
int Direction(std::uint32_t negative, std::uint32_t positive) {
  for (const bool axes : {false, true}) {
    const bool towardsNegative = AnyActive(negative, axes);
    if (towardsNegative != AnyActive(positive, axes)) return towardsNegative ? -1 : 1;
  }
  return 0;
}

std::uint32_t ControllerBits() {
  if (controller == nullptr) return 0;
  std::uint32_t bits = 0;
  const int across = Direction(kPadLeft, kPadRight);
  const int down = Direction(kPadUp, kPadDown);
  if (across < 0) bits |= kPadLeft;
  if (across > 0) bits |= kPadRight;
  if (down < 0) bits |= kPadUp;
  if (down > 0) bits |= kPadDown;
  for (const std::uint32_t button : {kPadZ, kPadX, kPadQ}) {
    if (AnyActive(button, false) || AnyActive(button, true)) bits |= button;
  }
  return bits;
}

}  // namespace

void StartControllers() {
  ForgetKeys();
  // SDL drops controller input while none of its windows has focus, but a
  // bare X server never gives focus to anyone, and the game stands still in
  // the background anyway; so the controller is always listened to.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // Without controller support the keyboard still plays.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
  // SDL itself reads the descriptions in SDL_GAMECONTROLLERCONFIG; a missing
  // or unreadable file adds none.
  if (!mappingFile.empty()) SDL_GameControllerAddMappingsFromFile(mappingFile.c_str());
  OpenFirstController();
}

void StopControllers() {
  if (controller != nullptr) SDL_GameControllerClose(controller);
  controller = nullptr;
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  ForgetKeys();
}

void HandleKeyEvent(const SDL_KeyboardEvent& key) {
  const SDL_Scancode code = key.keysym.scancode;
  if (code <= SDL_SCANCODE_UNKNOWN || code >= SDL_NUM_SCANCODES) return;
  const bool down = key.state == SDL_PRESSED;
  if (down && !keyDown[code]) {
    keyTapped[code] = true;
    if (code == SDL_SCANCODE_ESCAPE) escapeTapped = true;
  }
  keyDown[code] = down;
}

void HandleButtonEvent(const SDL_ControllerButtonEvent& button) {
  if (button.state != SDL_PRESSED || !IsOurController(button.which)) return;
  if (button.button < SDL_CONTROLLER_BUTTON_MAX) buttonTapped[button.button] = true;
}

void HandleControllerEvent(const SDL_Event& event) {
  if (event.type == SDL_CONTROLLERDEVICEADDED) {
    if (controller == nullptr) OpenFirstController();
    return;
  }
  // Removal names the joystick's instance id, not its device index.
  if (event.type != SDL_CONTROLLERDEVICEREMOVED || !IsOurController(event.cdevice.which)) return;
  SDL_GameControllerClose(controller);
  controller = nullptr;
  SDL_zeroa(buttonTapped);
  OpenFirstController();
}

bool ControllerIsOpen() { return controller != nullptr; }

void ScriptEscape(int down) { scriptedEscape = down; }

}  // namespace sdl_backend

using namespace sdl_backend;

void SetControllerMappingFile(const char* path) { mappingFile = path != nullptr ? path : ""; }

int IsKeyDown(int scanCode) {
  int taken = 0;
  if (platform_common::TakenKeyDown(scanCode, taken)) return taken;
  if (scanCode == kKeyTab) return keyDown[SDL_SCANCODE_TAB] ? 1 : 0;
  if (scanCode != kKeyEscape) return 0;
  if (scriptedEscape >= 0) return scriptedEscape;
  const bool down = keyDown[SDL_SCANCODE_ESCAPE] || escapeTapped;
  escapeTapped = false;
  return down ? 1 : 0;
}

std::uint32_t ReadPadBits() {
  std::uint32_t bits = 0;
  if (platform_common::TakenPadBits(bits)) return bits;
  for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
    if (keyDown[code] || keyTapped[code]) bits |= KeyBits(static_cast<SDL_Scancode>(code));
  }
  bits |= ControllerBits();
  SDL_zeroa(keyTapped);
  SDL_zeroa(buttonTapped);
  return bits;
}

void HoldPadBits(std::uint32_t bits) { platform_common::HoldPadBits(bits); }

void ReleasePadBits() { platform_common::ReleasePadBits(); }

void ScriptFrameInput(std::uint32_t padBits, bool escapeDown, bool closeWindow) {
  platform_common::ScriptFrameInput(padBits, escapeDown, closeWindow);
}

void EndScriptedInput() { platform_common::EndScriptedInput(); }
