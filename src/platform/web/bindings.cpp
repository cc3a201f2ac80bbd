// Which keys and controller inputs set which pad bits in the browser, by the
// names the settings file uses (the desktop's, SDL's): a key by where it sits,
// which is what the browser's KeyboardEvent.code says too; a controller input
// by its place in the browser's standard gamepad layout. The tables the key
// and gamepad handlers read live in web_library.js; this side names them.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/program.h"
#include "platform/web/web_internal.h"

extern "C" {
void corvanet_input_unbind_keys(std::uint32_t bit);
void corvanet_input_bind_key(std::uint32_t bit, const char* code);
void corvanet_input_unbind_pad(std::uint32_t bit);
void corvanet_input_bind_pad(std::uint32_t bit, int kind, int index, int sign);
}

namespace web_backend {
namespace {

// The bits a player can bind; the others stay on their keys.
constexpr std::uint32_t kBindable[] = {kPadUp, kPadDown, kPadLeft, kPadRight, kPadZ, kPadX, kPadQ};

bool Bindable(std::uint32_t bit) {
  for (const std::uint32_t b : kBindable) {
    if (b == bit) return true;
  }
  return false;
}

struct KeyName {
  const char* name;  // as the settings file writes it
  const char* code;  // KeyboardEvent.code
};

// Letters, digits and function keys follow a rule; these do not.
constexpr KeyName kKeyNames[] = {
    {"Return", "Enter"},          {"Escape", "Escape"},          {"Backspace", "Backspace"},
    {"Tab", "Tab"},               {"Space", "Space"},            {"-", "Minus"},
    {"=", "Equal"},               {"[", "BracketLeft"},          {"]", "BracketRight"},
    {"\\", "Backslash"},          {";", "Semicolon"},            {"'", "Quote"},
    {"`", "Backquote"},           {",", "Comma"},                {".", "Period"},
    {"/", "Slash"},               {"CapsLock", "CapsLock"},      {"PrintScreen", "PrintScreen"},
    {"ScrollLock", "ScrollLock"}, {"Pause", "Pause"},            {"Insert", "Insert"},
    {"Home", "Home"},             {"PageUp", "PageUp"},          {"Delete", "Delete"},
    {"End", "End"},               {"PageDown", "PageDown"},      {"Right", "ArrowRight"},
    {"Left", "ArrowLeft"},        {"Down", "ArrowDown"},         {"Up", "ArrowUp"},
    {"Numlock", "NumLock"},       {"Keypad /", "NumpadDivide"},  {"Keypad *", "NumpadMultiply"},
    {"Keypad -", "NumpadSubtract"}, {"Keypad +", "NumpadAdd"},   {"Keypad Enter", "NumpadEnter"},
    {"Keypad .", "NumpadDecimal"}, {"Left Ctrl", "ControlLeft"}, {"Left Shift", "ShiftLeft"},
    {"Left Alt", "AltLeft"},      {"Left GUI", "MetaLeft"},      {"Right Ctrl", "ControlRight"},
    {"Right Shift", "ShiftRight"}, {"Right Alt", "AltRight"},    {"Right GUI", "MetaRight"},
};

// The browser's code for the key called `name` (in any case), written to
// `code`; false for no key.
bool KeyCode(const char* name, char* code, int size) {
  if (name == nullptr || *name == '\0') return false;
  const std::size_t length = std::strlen(name);
  const auto out = static_cast<std::size_t>(size);
  if (length == 1 && ((*name >= 'a' && *name <= 'z') || (*name >= 'A' && *name <= 'Z'))) {
    std::snprintf(code, out, "Key%c", *name & ~0x20);
    return true;
  }
  if (length == 1 && *name >= '0' && *name <= '9') {
    std::snprintf(code, out, "Digit%c", *name);
    return true;
  }
  if (std::strncmp(name, "Keypad ", 7) == 0 && length == 8 && name[7] >= '0' && name[7] <= '9') {
    std::snprintf(code, out, "Numpad%c", name[7]);
    return true;
  }
  if ((*name == 'F' || *name == 'f') && length <= 3) {
    int number = 0;
    for (const char* c = name + 1; *c != '\0'; ++c) {
      if (*c < '0' || *c > '9') return false;
      number = number * 10 + (*c - '0');
    }
    if (number < 1 || number > 12 || name[1] == '0') return false;
    std::snprintf(code, out, "F%d", number);
    return true;
  }
  for (const KeyName& key : kKeyNames) {
    if (strcasecmp(key.name, name) == 0) {
      std::snprintf(code, out, "%s", key.code);
      return true;
    }
  }
  return false;
}

// The settings file's name for the key the browser calls `code`, written to
// `name`: KeyCode read backwards, and held to it, so the two cannot part.
bool KeyNamed(const char* code, char* name, int size) {
  if (code == nullptr) return false;
  const std::size_t length = std::strlen(code);
  const auto out = static_cast<std::size_t>(size);
  if (length == 4 && std::strncmp(code, "Key", 3) == 0) {
    std::snprintf(name, out, "%c", code[3]);
  } else if (length == 6 && std::strncmp(code, "Digit", 5) == 0) {
    std::snprintf(name, out, "%c", code[5]);
  } else if (length == 7 && std::strncmp(code, "Numpad", 6) == 0 && code[6] >= '0' && code[6] <= '9') {
    std::snprintf(name, out, "Keypad %c", code[6]);
  } else if (code[0] == 'F' && length <= 3 && length >= 2 && code[1] >= '1' && code[1] <= '9') {
    std::snprintf(name, out, "%s", code);
  } else {
    name[0] = '\0';
    for (const KeyName& key : kKeyNames) {
      if (std::strcmp(key.code, code) == 0) std::snprintf(name, out, "%s", key.name);
    }
  }
  char back[32];
  return KeyCode(name, back, sizeof back) && std::strcmp(back, code) == 0;
}

// One controller input as web_library.js reads it.
enum class PadKind { kButton = 0, kAxis = 1, kTrigger = 2 };
struct PadInput {
  PadKind kind;
  int index;  // a button or an axis of the standard layout
  int sign;   // for an axis: -1 the negative half, +1 the positive
};

struct PadName {
  const char* name;
  PadKind kind;
  int index;
};

// The standard layout's buttons and axes under the names the desktop gives them.
constexpr PadName kPadNames[] = {
    {"a", PadKind::kButton, 0},          {"b", PadKind::kButton, 1},
    {"x", PadKind::kButton, 2},          {"y", PadKind::kButton, 3},
    {"leftshoulder", PadKind::kButton, 4}, {"rightshoulder", PadKind::kButton, 5},
    {"back", PadKind::kButton, 8},       {"start", PadKind::kButton, 9},
    {"leftstick", PadKind::kButton, 10}, {"rightstick", PadKind::kButton, 11},
    {"dpup", PadKind::kButton, 12},      {"dpdown", PadKind::kButton, 13},
    {"dpleft", PadKind::kButton, 14},    {"dpright", PadKind::kButton, 15},
    {"guide", PadKind::kButton, 16},     {"leftx", PadKind::kAxis, 0},
    {"lefty", PadKind::kAxis, 1},        {"rightx", PadKind::kAxis, 2},
    {"righty", PadKind::kAxis, 3},       {"lefttrigger", PadKind::kTrigger, 6},
    {"righttrigger", PadKind::kTrigger, 7},
};

const PadName* FindPadName(const char* name) {
  for (const PadName& pad : kPadNames) {
    if (strcasecmp(pad.name, name) == 0) return &pad;
  }
  return nullptr;
}

// "a", "dpup" and the like; or half a stick, "-leftx" or "+lefty"; or a
// trigger, "lefttrigger" or "+lefttrigger" (a trigger has only one half).
bool PadInputNamed(const char* name, PadInput& input) {
  if (name == nullptr || *name == '\0') return false;
  const char sign = name[0];
  const bool signed_ = sign == '+' || sign == '-';
  const PadName* found = FindPadName(signed_ ? name + 1 : name);
  if (found == nullptr) return false;
  switch (found->kind) {
    case PadKind::kButton:
      if (signed_) return false;
      break;
    case PadKind::kAxis:
      if (!signed_) return false;
      break;
    case PadKind::kTrigger:
      if (sign == '-') return false;
      break;
  }
  input = {found->kind, found->index, sign == '-' ? -1 : 1};
  return true;
}

// More inputs than this on one bit are dropped, as on the desktop.
constexpr int kMostPadInputs = 8;

}  // namespace
}  // namespace web_backend

using namespace web_backend;

bool IsKeyName(const char* name) {
  char code[32];
  return KeyCode(name, code, sizeof code);
}

bool IsPadInputName(const char* name) {
  PadInput input;
  return PadInputNamed(name, input);
}

void BindKeys(std::uint32_t bit, const char* const* names, int count) {
  if (!Bindable(bit)) return;
  corvanet_input_unbind_keys(bit);
  for (int i = 0; i < count; ++i) {
    char code[32];
    if (KeyCode(names[i], code, sizeof code)) corvanet_input_bind_key(bit, code);
  }
}

void BindPadInputs(std::uint32_t bit, const char* const* names, int count) {
  if (!Bindable(bit)) return;
  corvanet_input_unbind_pad(bit);
  int bound = 0;
  for (int i = 0; i < count && bound < kMostPadInputs; ++i) {
    PadInput input;
    if (!PadInputNamed(names[i], input)) continue;
    corvanet_input_bind_pad(bit, static_cast<int>(input.kind), input.index, input.sign);
    ++bound;
  }
}

// For the page's form that rebinds keys: the name a key the player pressed
// has in the settings file, or null for a key it cannot name.
extern "C" const char* corvanet_key_name(const char* code) {
  static char name[32];
  return KeyNamed(code, name, sizeof name) ? name : nullptr;
}

// The browser maps every controller it knows to its standard layout itself;
// a file of descriptions has nothing to add there, so it is not read.
void SetControllerMappingFile(const char*) {}
