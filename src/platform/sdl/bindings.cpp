// Which keys and which controller inputs set which pad bits: the game's own
// choice until the player's settings bind others, by the names SDL gives them.
#include <cstdint>
#include <cstring>

#include "platform/program.h"
#include "platform/sdl/sdl_internal.h"

namespace sdl_backend {
namespace {

// The bits a player can bind; the others stay on their keys.
constexpr std::uint32_t kBindable[] = {kPadUp, kPadDown, kPadLeft, kPadRight, kPadZ, kPadX, kPadQ};
constexpr int kBindableCount = sizeof kBindable / sizeof kBindable[0];

struct KeyBit {
  SDL_Scancode key;
  std::uint32_t bit;
};

// By scan code, so the keys sit in the same places on every layout.
constexpr KeyBit kDefaultKeys[] = {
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

struct DefaultPad {
  std::uint32_t bit;
  const char* names[2];
};

// Directions from the D-pad and the left stick; A fires, B or Start pauses,
// Back gives up from the pause.
constexpr DefaultPad kDefaultPad[] = {
    {kPadUp, {"dpup", "-lefty"}},     {kPadDown, {"dpdown", "+lefty"}},
    {kPadLeft, {"dpleft", "-leftx"}}, {kPadRight, {"dpright", "+leftx"}},
    {kPadZ, {"a", nullptr}},          {kPadX, {"b", "start"}},
    {kPadQ, {"back", nullptr}},
};

// More inputs than this on one bit are dropped.
constexpr int kMostPadInputs = 8;

struct PadBinding {
  PadInput inputs[kMostPadInputs];
  int count;
};

std::uint32_t keyBits[SDL_NUM_SCANCODES];
PadBinding padBindings[kBindableCount];

int BindableIndex(std::uint32_t bit) {
  for (int i = 0; i < kBindableCount; ++i) {
    if (kBindable[i] == bit) return i;
  }
  return -1;
}

SDL_Scancode KeyNamed(const char* name) {
  if (name == nullptr || *name == '\0') return SDL_SCANCODE_UNKNOWN;
  return SDL_GetScancodeFromName(name);
}

// "a", "dpup" and the like; or half a stick, "-leftx" or "+lefty"; or a
// trigger, "lefttrigger" or "+lefttrigger" (a trigger has only one half).
bool PadInputNamed(const char* name, PadInput& input) {
  if (name == nullptr || *name == '\0') return false;
  const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name);
  if (button != SDL_CONTROLLER_BUTTON_INVALID) {
    input = {false, button, 0};
    return true;
  }
  const char sign = name[0];
  const char* axisName = sign == '+' || sign == '-' ? name + 1 : name;
  // SDL would skip a second sign itself; "--leftx" is no name.
  if (*axisName == '+' || *axisName == '-') return false;
  const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(axisName);
  if (axis == SDL_CONTROLLER_AXIS_INVALID) return false;
  const bool trigger = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
  if (trigger ? sign == '-' : axisName == name) return false;
  input = {true, axis, sign == '-' ? -1 : 1};
  return true;
}

void BindPadInputsAt(int index, const char* const* names, int count) {
  PadBinding& binding = padBindings[index];
  binding.count = 0;
  for (int i = 0; i < count && binding.count < kMostPadInputs; ++i) {
    PadInput input;
    if (PadInputNamed(names[i], input)) binding.inputs[binding.count++] = input;
  }
}

}  // namespace

void ResetBindings() {
  SDL_zeroa(keyBits);
  for (const KeyBit& key : kDefaultKeys) keyBits[key.key] |= key.bit;
  for (const DefaultPad& pad : kDefaultPad) {
    BindPadInputsAt(BindableIndex(pad.bit), pad.names, pad.names[1] != nullptr ? 2 : 1);
  }
}

std::uint32_t KeyBits(SDL_Scancode code) { return keyBits[code]; }

int PadInputsOf(std::uint32_t bit, const PadInput*& inputs) {
  const int index = BindableIndex(bit);
  if (index < 0) return 0;
  inputs = padBindings[index].inputs;
  return padBindings[index].count;
}

namespace {
[[maybe_unused]] const bool kDefaultsBound = (ResetBindings(), true);
}  // namespace

}  // namespace sdl_backend

using namespace sdl_backend;

bool IsKeyName(const char* name) { return KeyNamed(name) != SDL_SCANCODE_UNKNOWN; }

bool IsPadInputName(const char* name) {
  PadInput input;
  return PadInputNamed(name, input);
}

void BindKeys(std::uint32_t bit, const char* const* names, int count) {
  if (BindableIndex(bit) < 0) return;
  for (std::uint32_t& bits : keyBits) bits &= ~bit;
  for (int i = 0; i < count; ++i) {
    const SDL_Scancode code = KeyNamed(names[i]);
    if (code != SDL_SCANCODE_UNKNOWN) keyBits[code] |= bit;
  }
}

void BindPadInputs(std::uint32_t bit, const char* const* names, int count) {
  const int index = BindableIndex(bit);
  if (index >= 0) BindPadInputsAt(index, names, count);
}
