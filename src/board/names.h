// Players' names: what a name may hold, and the form that decides whether
// two names are one. Everything here is for text from the network.
#pragma once

#include <string>

inline constexpr int kNameMaxCharacters = 16;

// True when `name` is valid UTF-8 in NFC, 1 to 16 characters, each a letter
// or combining mark of any script, a decimal digit, a space, '-', '_' or '.';
// no control, bidirectional, invisible or other ignorable characters; no
// space at either end or two in a row; not starting with a mark. Otherwise
// false with the reason in `error`.
bool NameIsAcceptable(const std::string& name, std::string& error);

// The name's confusable skeleton after case folding (ICU's spoof checker):
// two names that look alike have the same one. Only for acceptable names.
std::string NameSkeleton(const std::string& name);
