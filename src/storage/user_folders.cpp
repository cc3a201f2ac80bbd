#include "storage/user_folders.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct FolderRule {
  UserFolder folder;
  const char* variable;  // the XDG variable that names the base folder
  const char* fallback;  // the base under $HOME when it does not
};

constexpr FolderRule kRules[] = {
    {UserFolder::kData, "XDG_DATA_HOME", ".local/share"},
    {UserFolder::kConfig, "XDG_CONFIG_HOME", ".config"},
};

constexpr char kGameFolder[] = "corvanet";

// Only an absolute path is a usable base: a relative one would follow the
// player from folder to folder.
const char* AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : nullptr;
}

bool IsFolder(const char* path) {
  struct stat info {};
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool UserFolderPath(UserFolder folder, char* out, std::size_t size) {
  for (const FolderRule& rule : kRules) {
    if (rule.folder != folder) continue;
    int length = -1;
    if (const char* base = AbsoluteVariable(rule.variable)) {
      length = std::snprintf(out, size, "%s/%s", base, kGameFolder);
    } else if (const char* home = AbsoluteVariable("HOME")) {
      length = std::snprintf(out, size, "%s/%s/%s", home, rule.fallback, kGameFolder);
    }
    return length > 0 && static_cast<std::size_t>(length) < size;
  }
  return false;
}

bool MakeUserFolder(const char* path) {
  char partial[kFolderPathMax];
  const std::size_t length = std::strlen(path);
  if (length == 0 || length >= sizeof partial) return false;
  std::memcpy(partial, path, length + 1);
  // Each folder from the top down; the ones there already are left as they
  // are, whatever their mode.
  for (std::size_t i = 1; i <= length; ++i) {
    if (partial[i] != '/' && partial[i] != '\0') continue;
    const char kept = partial[i];
    partial[i] = '\0';
    if (mkdir(partial, 0700) != 0 && errno != EEXIST) return false;
    partial[i] = kept;
  }
  return IsFolder(path);
}
