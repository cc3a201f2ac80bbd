// The settings file's text parsed as TOML, for the reader and the writer
// alike: the parser reports a damaged file by throwing, and this is the one
// place that catches it (the page builds only this place to catch).
#pragma once

#include <string>

#include <toml++/toml.h>

// The table `text` holds; false, with the line of the fault and what it is,
// when it is not TOML. `path` only names the file in the parser's notes.
bool ParseSettingsText(const std::string& text, const std::string& path, toml::table& table,
                       toml::source_index& line, std::string& what);
