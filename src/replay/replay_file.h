// Where replays are written, and writing one so that a crash or a full disk
// never leaves half a file under a replay's name.
#pragma once

#include <string>
#include <string_view>

// Chooses the folder replays go into: called once by the entry point before
// the first frame; without the call it is "replays" in the working folder.
// The folder is made (with the folders above it, each 0700) when the first
// replay is written. nullptr keeps no replays. False, with the choice left as
// it was, for an empty or too long path.
bool SetReplayFolder(const char* folder);

// The folder chosen, or nullptr when no replays are kept.
const char* ReplayFolder();

// Writes `text` as the file `name` in the replay folder: a temporary file
// beside it, then one rename over it. True only when the new file is in
// place; on any failure the old file stays whole and nothing is reported,
// since losing a replay must never stop the game.
bool WriteReplayFile(const char* name, std::string_view text);

struct Replay;

// Reads and parses the replay at `path`. On failure returns false with a
// one-line message naming the file (and the line, for a damaged one).
bool ReadReplayFile(const char* path, Replay& replay, std::string& error);
