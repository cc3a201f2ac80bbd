#include "replay/replay_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "replay/replay_text.h"
#include "storage/user_folders.h"

namespace {

char folderPath[kFolderPathMax] = "replays";
bool keepReplays = true;

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The permissions any newly created file would get.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

bool SetReplayFolder(const char* folder) {
  if (folder == nullptr) {
    keepReplays = false;
    return true;
  }
  const std::size_t length = std::strlen(folder);
  if (length == 0 || length >= sizeof folderPath) return false;
  std::memcpy(folderPath, folder, length + 1);
  keepReplays = true;
  return true;
}

bool WriteReplayFile(const char* name, std::string_view text) {
  if (!keepReplays || !MakeUserFolder(folderPath)) return false;
  char path[kFolderPathMax + 64];
  char tempName[kFolderPathMax + 64];
  if (std::snprintf(path, sizeof path, "%s/%s", folderPath, name) >= static_cast<int>(sizeof path) ||
      std::snprintf(tempName, sizeof tempName, "%s/.%s.XXXXXX", folderPath, name) >=
          static_cast<int>(sizeof tempName)) {
    return false;
  }
  // As for the record: an unpredictable name made with O_EXCL, so nothing
  // planted in the folder can redirect the write, and a rename that replaces
  // rather than writes through whatever holds the name.
  const int fd = mkstemp(tempName);
  if (fd < 0) return false;
  fchmod(fd, NewFileMode());
  bool ok = WriteAll(fd, text.data(), text.size()) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok || std::rename(tempName, path) != 0) {
    unlink(tempName);
    return false;
  }
  const int folder = open(folderPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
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
  const int readError = errno;
  std::fclose(file);
  if (failed) {
    error = std::string("cannot read '") + path + "': " + std::strerror(readError);
    return false;
  }
  return ParseReplay(text, path, replay, error);
}
