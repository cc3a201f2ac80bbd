/*
 * Keeps the chosen replay folder in two file-level values: SetReplayFolder changes them, and
 * ReplayFolder and WriteReplayFile read them. WriteReplayFile builds the final and temporary paths
 * and leaves the swap to ReplaceFile. ReadReplayFile loads a whole file into memory and hands it
 * to ParseReplay.
 */
#include "replay/replay_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "replay/replay_text.h"
#include "storage/replace_file.h"
#include "storage/user_folders.h"

namespace {

char folderPath[kFolderPathMax] = "replays";
bool keepReplays = true;

}  // namespace

bool SetReplayFolder(const char* folder) {
  if (folder == nullptr) {
    keepReplays = false;
    return true;
  }
  const std::size_t length = std::strlen(folder);
  // Lengths that would leave no room for the terminating NUL are refused, so copying length + 1
  // bytes below always fits; on refusal keepReplays stays as it was.
  if (length == 0 || length >= sizeof folderPath) return false;
  std::memcpy(folderPath, folder, length + 1);
  keepReplays = true;
  return true;
}

const char* ReplayFolder() { return keepReplays ? folderPath : nullptr; }

bool WriteReplayFile(const char* name, std::string_view text) {
  if (!keepReplays || !MakeUserFolder(folderPath)) return false;
  char path[kFolderPathMax + 64];
  char tempName[kFolderPathMax + 64];
  // snprintf returns the length it wanted, so a result at or past the buffer size means the path
  // was cut; a cut path would name the wrong file, so the write is refused.
  if (std::snprintf(path, sizeof path, "%s/%s", folderPath, name) >= static_cast<int>(sizeof path) ||
      std::snprintf(tempName, sizeof tempName, "%s/.%s.XXXXXX", folderPath, name) >=
          static_cast<int>(sizeof tempName)) {
    return false;
  }
  // As the record is: whole or not at all.
  return ReplaceFile(folderPath, path, tempName, text.data(), text.size(), NewFileMode()) ==
         Replaced::kDone;
}

bool ReadReplayFile(const char* path, Replay& replay, std::string& error) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    error = std::string("cannot read '") + path + "': " + std::strerror(errno);
    return false;
  }
  std::string text;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  // errno is saved before fclose, which may overwrite it, so the message names the read's own
  // error.
  const int readError = errno;
  std::fclose(file);
  if (failed) {
    error = std::string("cannot read '") + path + "': " + std::strerror(readError);
    return false;
  }
  return ParseReplay(text, path, replay, error);
}
