// Where the game's data is: a ./data/ folder in the working folder first, as
// when it is started from a clone; otherwise the data installed beside the
// program.
#pragma once

#include <cstddef>

// Whether the working folder holds a data/ folder (or a link to one). Then the
// game runs as from a clone: that data, and the record beside it.
bool WorkingFolderHasData();

// The installed data folder: `relative` taken from the folder holding the
// running program ("../share/games/corvanet/data" from games/), so a staged
// or unpacked install finds its data as well as one under /usr. Written to
// `out` and true only when that folder exists.
bool InstalledDataFolder(const char* relative, char* out, std::size_t size);
