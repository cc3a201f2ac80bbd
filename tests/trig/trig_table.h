// One table of the game's Sin, Cos, SinCos and Atan2 results, hashed: every
// build of the game, on every machine, must give the same hash. Built into
// the desktop's test program, by Clang, for aarch64 (run under qemu-user)
// and by Emscripten for the browser, each with the project's flags.
#pragma once

#include <cstdint>

namespace trigtable {

struct Table {
  std::uint64_t hash;     // 64-bit FNV-1a of every result's bits, in order
  long long arguments;    // how many arguments (an Atan2 pair counts once)
};

Table HashTable();

}  // namespace trigtable
