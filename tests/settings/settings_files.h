// What the settings tests share: files written and read whole, and name
// checks that know a handful of keys and buttons.
#pragma once

#include <filesystem>
#include <string>

#include "settings/settings.h"
#include "support/temp_dir.h"

namespace settingstest {

void Write(const std::string& path, const std::string& text);
std::string Read(const std::string& path);

// Knows the default names and a few more: Space, W, A, S, D, backslash, quote; x, y.
NameChecks Checks();

}  // namespace settingstest
