#include "storage/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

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

}  // namespace

mode_t NewFileMode() {
  // umask can only be read by setting it; the game runs on one thread, so the
  // moment in between is never seen.
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

Replaced ReplaceFile(const char* folder, const char* path, char* tempName, const void* data,
                     std::size_t size, mode_t mode) {
  const int fd = mkstemp(tempName);
  if (fd < 0) return Replaced::kNoTempFile;
  fchmod(fd, mode);
  bool ok = WriteAll(fd, static_cast<const char*>(data), size) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok || std::rename(tempName, path) != 0) {
    const int why = errno;
    unlink(tempName);
    errno = why;
    return Replaced::kNotWritten;
  }
  // The old file was safe either way, so a failure here changes nothing.
  const int folderFd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
  return Replaced::kDone;
}
