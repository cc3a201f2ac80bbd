// Replacing a small file whole, the one way the game writes anything the
// player keeps: the record, replays and settings.
#pragma once

#include <sys/types.h>

#include <cstddef>

// The permissions a newly created file gets under the current umask.
mode_t NewFileMode();

enum class Replaced {
  kDone,
  kNoTempFile,  // nothing could be made in the folder; nothing changed
  kNotWritten,  // writing, syncing or the rename failed; nothing changed
};

// Writes `size` bytes to a fresh temporary file in `folder` and renames it
// over `path`, in the same folder, so a crash or a full disk mid-write leaves
// the old file or the new, never a mix. `tempName` is a writable template
// ending in XXXXXX: mkstemp makes it with O_EXCL under a name no one can
// predict, so neither a planted symlink nor a stale file can redirect the
// write, and the rename replaces whatever holds the name rather than writing
// through it (a folder of that name makes it fail). The new file gets `mode`;
// a file system that refuses chmod (FAT) still keeps it. The folder is synced
// afterwards so the rename survives a power cut. On failure the temporary file
// is gone and errno says why.
Replaced ReplaceFile(const char* folder, const char* path, char* tempName, const void* data,
                     std::size_t size, mode_t mode);
