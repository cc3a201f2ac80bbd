#include "platform/data_paths.h"

#include <cstdio>
#include <cstring>

#include "platform/program.h"

namespace {

constexpr char kGamePrefix[] = "./data/";
constexpr std::size_t kPathMax = 4096;

char folder[kPathMax] = "";
// Tunes are loaded during play, so the mapped path has a place of its own
// rather than a fresh string each time.
char mapped[2 * kPathMax];

}  // namespace

void SetDataFolder(const char* chosen) {
  if (chosen == nullptr || std::strlen(chosen) >= sizeof folder) {
    folder[0] = '\0';
    return;
  }
  std::snprintf(folder, sizeof folder, "%s", chosen);
}

const char* DataPath(const char* path) {
  constexpr std::size_t prefix = sizeof kGamePrefix - 1;
  if (path == nullptr || folder[0] == '\0' || std::strncmp(path, kGamePrefix, prefix) != 0) return path;
  const int length = std::snprintf(mapped, sizeof mapped, "%s/%s", folder, path + prefix);
  return length > 0 && static_cast<std::size_t>(length) < sizeof mapped ? mapped : path;
}
