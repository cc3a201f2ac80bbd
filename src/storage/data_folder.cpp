#include "storage/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "storage/user_folders.h"

namespace {

bool IsFolder(const char* path) {
  struct stat info {};
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool WorkingFolderHasData() { return IsFolder("data"); }

bool InstalledDataFolder(const char* relative, char* out, std::size_t size) {
  // The program's own file, links resolved: a link to it placed elsewhere
  // (in /usr/local/bin, say) still leads to the install it belongs to.
  char program[kFolderPathMax];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) return false;
  program[length] = '\0';
  char* slash = std::strrchr(program, '/');
  if (slash == nullptr) return false;
  *slash = '\0';
  const int written = std::snprintf(out, size, "%s/%s", program, relative);
  return written > 0 && static_cast<std::size_t>(written) < size && IsFolder(out);
}
