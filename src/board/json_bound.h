// A bound on a JSON body before any parser sees it. The board's bodies are
// flat objects; a parser that builds nested values goes as deep as the text
// asks, so depth is refused here, where counting costs one pass and no memory.
#pragma once

#include <cstddef>
#include <string_view>

// The deepest nesting of arrays and objects a board body may hold.
inline constexpr int kJsonBodyMaxDepth = 4;
// The largest JSON body the board reads (a signed name is a few hundred bytes).
inline constexpr std::size_t kJsonBodyMaxBytes = 4096;

// True when `text` is at most `maxBytes` long and no array or object in it
// (brackets inside strings, escapes included, do not count) opens deeper
// than `maxDepth`. Says nothing of whether the text is JSON.
bool JsonWithinBounds(std::string_view text, std::size_t maxBytes = kJsonBodyMaxBytes,
                      int maxDepth = kJsonBodyMaxDepth);
