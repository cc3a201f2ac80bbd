// The folders of the player's own home where the game keeps what is theirs:
// the record now, settings and replays later. They follow the XDG base
// directory rules, so a player who moves their data or configuration moves
// the game's with it.
#pragma once

#include <cstddef>

// Which of the player's folders.
enum class UserFolder {
  kData,    // $XDG_DATA_HOME/corvanet, else ~/.local/share/corvanet
  kConfig,  // $XDG_CONFIG_HOME/corvanet, else ~/.config/corvanet
};

// The longest folder path the game handles, terminating NUL included. Paths
// are kept in fixed buffers, so that nothing is allocated once play begins.
constexpr std::size_t kFolderPathMax = 4096;

// Writes the folder's path to `out` (capacity `size`) without touching the
// disk. A variable that is unset, empty or relative is ignored, as the rules
// ask; without it and without an absolute $HOME there is no such folder and
// false is returned, as when the path would not fit.
bool UserFolderPath(UserFolder folder, char* out, std::size_t size);

// Makes the folder `path` and every missing folder above it, each new one
// readable by its owner only (0700): what a player keeps there is nobody
// else's business. True when the folder exists afterwards; a path that names
// something other than a folder, or that cannot be made, gives false.
bool MakeUserFolder(const char* path);
