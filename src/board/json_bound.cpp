/*
 * Checks a body's length, then counts array and object nesting in one pass, skipping brackets
 * inside strings.
 */
#include "board/json_bound.h"

bool JsonWithinBounds(std::string_view text, std::size_t maxBytes, int maxDepth) {
  if (text.size() > maxBytes) return false;
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      // A backslash escapes the next character, so an escaped quote does not close the string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}
