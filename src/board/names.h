// Players' names: what a name may hold, and the form that decides whether
// two names are one. Everything here is for text from the network.
#pragma once

#include <string>
#include <vector>

inline constexpr int kNameMaxCharacters = 16;

// True when `name` is valid UTF-8 in NFC, 1 to 16 characters, each a letter
// or combining mark of any script, a decimal digit, a space, '-', '_' or '.';
// no control, bidirectional, invisible or other ignorable characters; no
// space at either end or two in a row; not starting with a mark; not the
// board's label for an unnamed key ("player " and eight hex digits) nor one
// that looks like it. Otherwise false with the reason in `error`.
bool NameIsAcceptable(const std::string& name, std::string& error);

// The forms that decide whether two names are one: ICU's confusable
// skeleton (UTS #39) of the name as typed and of its case-folded NFC form,
// first the folded one; once when both are the same. Two names are one when
// they share any of these: "B0B" and "BOB" by the typed skeleton (a zero
// looks like a capital O, not a small one), "Bob" and "bob" by the folded.
// Only for acceptable names.
std::vector<std::string> NameSkeletons(const std::string& name);
