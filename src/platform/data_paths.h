// The data folder chosen by SetDataFolder, applied to the paths the game
// names; for the backends that read files.
#pragma once

// The file to open for `path`: `path` itself, or the chosen data folder's file
// for a "./data/..." path. Valid until the next call.
const char* DataPath(const char* path);
