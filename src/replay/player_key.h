// Where a player's signing key lives and how it is kept: one line of 64 hex
// digits (the key's 32-byte secret seed), in a file only its owner can read.
#pragma once

#include <string>

#include "replay/signing.h"

inline constexpr const char* kPlayerKeyName = "player.key";

// $XDG_DATA_HOME/corvanet/player.key (else ~/.local/share/...). False when
// there is no such folder (see UserFolderPath).
bool PlayerKeyPath(std::string& path);

// Reads the key at `path`. False with a one-line message naming the file when
// it is missing, unreadable, readable by others than its owner, or not
// exactly one line of 64 lowercase hex digits.
bool ReadPlayerKey(const std::string& path, PlayerKey& key, std::string& error);

// Reads the key at `path`, or, when there is no file there, makes a new one:
// its folder (and those above it) 0700, the file 0600, written whole. The
// key returned is the one on disk afterwards.
bool ReadOrMakePlayerKey(const std::string& path, PlayerKey& key, std::string& error);
