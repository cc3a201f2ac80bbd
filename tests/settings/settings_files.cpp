/*
 * Helpers shared by the settings tests: Write and Read move a file's whole contents in binary
 * mode, so saved text can be compared byte for byte with no newline translation. Checks hands the
 * reader two name predicates, one for keys and one for controller inputs, and each accepts only a
 * fixed list of names matched exactly with strcmp.
 */
#include "settings_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace settingstest {

void Write(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  EXPECT_TRUE(file.good()) << path;
}

std::string Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

namespace {

bool OneOf(const char* name, std::initializer_list<const char*> known) {
  for (const char* k : known) {
    if (std::strcmp(name, k) == 0) return true;
  }
  return false;
}

// Backslash and quote are listed so that the escaping case in the key-saving test reads back
// without a problem.
bool IsKey(const char* name) {
  return OneOf(name, {"Up", "Down", "Left", "Right", "Keypad 8", "Keypad 2", "Keypad 4", "Keypad 6", "Z",
                      "X", "Q", "Space", "W", "A", "S", "D", "\\", "'"});
}

bool IsPadInput(const char* name) {
  return OneOf(name, {"a", "b", "x", "y", "start", "back", "dpup", "dpdown", "dpleft", "dpright",
                      "-leftx", "+leftx", "-lefty", "+lefty"});
}

}  // namespace

NameChecks Checks() { return {IsKey, IsPadInput}; }

}  // namespace settingstest
