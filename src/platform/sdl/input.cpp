// The keyboard and the first game controller, read as pad bits.
#include <cstdint>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

namespace sdl_backend {
namespace {

SDL_GameController* controller = nullptr;

// The keyboard as the events left it, and the keys and buttons that went down
// since the pad bits were last read. Pad bits are read once a frame, so a key
// pressed and let go between two readings would otherwise never be seen.
bool keyDown[SDL_NUM_SCANCODES];
bool keyTapped[SDL_NUM_SCANCODES];
bool escapeTapped = false;
bool buttonTapped[SDL_CONTROLLER_BUTTON_MAX];

// A resting stick never sits exactly at the centre; this much either way is
// still "let go".
constexpr int kStickDeadZone = 8000;

struct KeyBit {
  SDL_Scancode key;
  std::uint32_t bit;
};

// By scan code, so the keys sit in the same places on every layout.
constexpr KeyBit kKeyBits[] = {
    {SDL_SCANCODE_DOWN, kPadDown},   {SDL_SCANCODE_KP_2, kPadDown},
    {SDL_SCANCODE_LEFT, kPadLeft},   {SDL_SCANCODE_KP_4, kPadLeft},
    {SDL_SCANCODE_RIGHT, kPadRight}, {SDL_SCANCODE_KP_6, kPadRight},
    {SDL_SCANCODE_UP, kPadUp},       {SDL_SCANCODE_KP_8, kPadUp},
    {SDL_SCANCODE_Z, kPadZ},         {SDL_SCANCODE_X, kPadX},
    {SDL_SCANCODE_C, kPadC},         {SDL_SCANCODE_A, kPadA},
    {SDL_SCANCODE_S, kPadS},         {SDL_SCANCODE_D, kPadD},
    {SDL_SCANCODE_Q, kPadQ},         {SDL_SCANCODE_W, kPadW},
    {SDL_SCANCODE_ESCAPE, kPadEscape}, {SDL_SCANCODE_SPACE, kPadSpace},
};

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

// -1, 0 or +1 along one axis. The D-pad wins when it points one way;
// otherwise the stick decides. Either way only one side can come out.
int Direction(SDL_GameControllerButton negative, SDL_GameControllerButton positive,
              SDL_GameControllerAxis stick) {
  const bool towardsNegative = Pressed(negative);
  if (towardsNegative != Pressed(positive)) return towardsNegative ? -1 : 1;
  const int position = SDL_GameControllerGetAxis(controller, stick);
  if (position < -kStickDeadZone) return -1;
  if (position > kStickDeadZone) return 1;
  return 0;
}

std::uint32_t ControllerBits() {
  if (controller == nullptr) return 0;
  std::uint32_t bits = 0;
  const int across = Direction(SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
                               SDL_CONTROLLER_AXIS_LEFTX);
  const int down = Direction(SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                             SDL_CONTROLLER_AXIS_LEFTY);
  if (across < 0) bits |= kPadLeft;
  if (across > 0) bits |= kPadRight;
  if (down < 0) bits |= kPadUp;
  if (down > 0) bits |= kPadDown;
  if (Pressed(SDL_CONTROLLER_BUTTON_A)) bits |= kPadZ;
  if (Pressed(SDL_CONTROLLER_BUTTON_B) || Pressed(SDL_CONTROLLER_BUTTON_START)) bits |= kPadX;
  if (Pressed(SDL_CONTROLLER_BUTTON_BACK)) bits |= kPadQ;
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
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) OpenFirstController();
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

}  // namespace sdl_backend

using namespace sdl_backend;

int IsKeyDown(int scanCode) {
  if (scanCode != kKeyEscape) return 0;
  const bool down = keyDown[SDL_SCANCODE_ESCAPE] || escapeTapped;
  escapeTapped = false;
  return down ? 1 : 0;
}

std::uint32_t ReadPadBits() {
  std::uint32_t bits = 0;
  for (const KeyBit& key : kKeyBits) {
    if (keyDown[key.key] || keyTapped[key.key]) bits |= key.bit;
  }
  bits |= ControllerBits();
  SDL_zeroa(keyTapped);
  SDL_zeroa(buttonTapped);
  return bits;
}
