#include <strings.h>

#include "settings/settings.h"

namespace {

// One row per control: its name in the file, then the keys and the controller
// inputs the game has always used for it. Directions come from the arrows and
// the keypad, and from the D-pad and the left stick.
struct ControlRow {
  const char* name;
  std::vector<const char*> keys;
  std::vector<const char*> pad;
};

const ControlRow kControls[kControlCount] = {
    {"up", {"Up", "Keypad 8"}, {"dpup", "-lefty"}},
    {"down", {"Down", "Keypad 2"}, {"dpdown", "+lefty"}},
    {"left", {"Left", "Keypad 4"}, {"dpleft", "-leftx"}},
    {"right", {"Right", "Keypad 6"}, {"dpright", "+leftx"}},
    {"shot", {"Z"}, {"a"}},
    {"pause", {"X"}, {"b", "start"}},
    {"quit-from-pause", {"Q"}, {"back"}},
};

}  // namespace

const char* ControlName(Control control) { return kControls[static_cast<int>(control)].name; }

Settings DefaultSettings() {
  Settings settings;
  for (int c = 0; c < kControlCount; ++c) {
    settings.keys[c].assign(kControls[c].keys.begin(), kControls[c].keys.end());
    settings.pad[c].assign(kControls[c].pad.begin(), kControls[c].pad.end());
  }
  return settings;
}

KeyGiven GiveKey(KeyLists& keys, Control control, const std::string& key) {
  const auto same = [&](const std::string& name) { return strcasecmp(name.c_str(), key.c_str()) == 0; };
  const int to = static_cast<int>(control);
  std::vector<std::string> others = keys[to];  // what a control left without a key takes
  std::erase_if(others, same);
  KeyGiven given;
  for (int c = 0; c < kControlCount; ++c) {
    std::vector<std::string> names = keys[c];
    if (c == to || std::erase_if(names, same) == 0) continue;
    const bool emptied = names.empty();
    // Two controls that shared their one key keep sharing it.
    if (emptied && others.empty()) continue;
    keys[c] = emptied ? others : names;
    if (given.takenFrom < 0) given = {c, emptied};
  }
  keys[to] = {key};
  return given;
}
