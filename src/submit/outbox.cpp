/*
 * Keeps runs waiting for the board as files under the replay folder: PutInOutbox writes each one
 * whole under its digest's name, OutboxRuns lists them oldest first, and a caller reads each, then
 * removes it or moves it to refused/ beside a .reason file. Every call reads the shared `root` set
 * by SetOutboxRoot; while it is empty, each one returns false, nothing or an empty list.
 */
#include "submit/outbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

#include "replay/signing.h"
#include "storage/replace_file.h"
#include "storage/user_folders.h"

namespace {

std::string root;  // the replay folder; empty: no outbox

std::string Folder(const char* which) { return root + "/" + which; }

bool IsRunName(const std::string& name) {
  // ".replay" is 7 characters, so the stem must be non-empty; the leading-dot test shuts out ".",
  // ".." and the temporary files WriteWhole makes.
  return name.size() > 7 && name[0] != '.' && name.ends_with(".replay");
}

// Whole or not at all, as the record and the replays are written.
bool WriteWhole(const std::string& folder, const std::string& name, std::string_view text) {
  if (!MakeUserFolder(folder.c_str())) return false;
  const std::string path = folder + "/" + name;
  // The leading dot keeps a half-written file out of OutboxRuns and away from every call that
  // checks IsRunName.
  std::string temp = folder + "/." + name + ".XXXXXX";
  return ReplaceFile(folder.c_str(), path.c_str(), temp.data(), text.data(), text.size(), NewFileMode()) ==
         Replaced::kDone;
}

// So that a rename between the two folders survives a power cut.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

void SetOutboxRoot(const std::string& replays) { root = replays; }

std::string OutboxName(std::string_view text) { return DigestText(text) + ".replay"; }

bool PutInOutbox(std::string_view text, std::string& name) {
  if (root.empty()) return false;
  name = OutboxName(text);
  return WriteWhole(Folder(kOutboxFolder), name, text);
}

std::vector<std::string> OutboxRuns() {
  std::vector<std::pair<long long, std::string>> found;
  if (root.empty()) return {};
  const std::string folder = Folder(kOutboxFolder);
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return {};
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat info {};
    // Skips other names, anything not a regular file, and entries removed between readdir and
    // stat.
    if (!IsRunName(name) || stat((folder + "/" + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    found.emplace_back(static_cast<long long>(info.st_mtime), name);
  }
  closedir(dir);
  // Pairs sort by modification second first, then by name, so runs written in the same second come
  // in name order.
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& [when, name] : found) names.push_back(std::move(name));
  return names;
}

bool ReadOutboxRun(const std::string& name, std::string& text) {
  if (root.empty() || !IsRunName(name)) return false;
  std::ifstream file(Folder(kOutboxFolder) + "/" + name, std::ios::binary);
  if (!file) return false;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  text = bytes.str();
  return static_cast<bool>(file) || file.eof();
}

void RemoveFromOutbox(const std::string& name) {
  if (root.empty() || !IsRunName(name)) return;
  std::remove((Folder(kOutboxFolder) + "/" + name).c_str());
}

bool MoveToRefused(const std::string& name, const std::string& reason) {
  if (root.empty() || !IsRunName(name)) return false;
  const std::string refused = Folder(kRefusedFolder);
  // The substr drops ".replay", so "abc.replay" gets "abc.reason"; the reason is written first, so
  // a run found in refused/ always has one.
  if (!WriteWhole(refused, name.substr(0, name.size() - 7) + ".reason", reason + "\n")) return false;
  if (std::rename((Folder(kOutboxFolder) + "/" + name).c_str(), (refused + "/" + name).c_str()) != 0) return false;
  // Both folders are synced because the rename changed each of them.
  SyncFolder(refused);
  SyncFolder(Folder(kOutboxFolder));
  return true;
}

bool KeepRefused(const std::string& name, std::string_view text, const std::string& reason) {
  if (root.empty() || !IsRunName(name)) return false;
  const std::string refused = Folder(kRefusedFolder);
  // As in MoveToRefused, the reason goes in before the run's copy.
  return WriteWhole(refused, name.substr(0, name.size() - 7) + ".reason", reason + "\n") &&
         WriteWhole(refused, name, text);
}
