/*
 * Finds, reads and creates the player's key file. ReadPlayerKey opens without following a link,
 * reads at most kMaxKeyFile bytes from a regular file, and refuses any group or other permission
 * bit. It then needs one hex line ending in a newline before PlayerKeyFromSeed rebuilds the key.
 * ReadOrMakePlayerKey makes a key only when lstat finds nothing at the path; the new seed goes
 * through ReplaceFile under a temporary name and is read back, so the key returned is the one on
 * disk.
 */
#include "replay/player_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "storage/replace_file.h"
#include "storage/user_folders.h"

namespace {

// Longer than any key file; a bigger file is not one.
constexpr std::size_t kMaxKeyFile = 256;

std::string Problem(const std::string& path, const char* what) { return "'" + path + "': " + what; }

}  // namespace

bool PlayerKeyPath(std::string& path) {
  char folder[kFolderPathMax];
  if (!UserFolderPath(UserFolder::kData, folder, sizeof folder)) return false;
  path = std::string(folder) + "/" + kPlayerKeyName;
  return true;
}

bool ReadPlayerKey(const std::string& path, PlayerKey& key, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    error = Problem(path, std::strerror(errno));
    return false;
  }
  struct stat info {};
  char text[kMaxKeyFile];
  ssize_t got = -1;
  // A failed fstat or a file that is not regular leaves got at -1, so both give the same "not a
  // readable file" message.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) got = read(fd, text, sizeof text);
  close(fd);
  if (got < 0) {
    error = Problem(path, "not a readable file");
    return false;
  }
  // A secret others can read is no longer the player's alone.
  if ((info.st_mode & 077) != 0) {
    error = Problem(path, "readable by others than its owner (chmod 600 it, or make a new key)");
    return false;
  }
  // From a longer file only the first 256 bytes arrive; ParseHex then still needs exactly 64
  // digits before the final newline, so such a file is refused.
  const std::string_view line(text, static_cast<std::size_t>(got));
  std::array<std::uint8_t, kKeySeedSize> seed{};
  if (!line.ends_with('\n') || !ParseHex(line.substr(0, line.size() - 1), seed)) {
    error = Problem(path, "not a player key (expected one line of 64 hex digits)");
    return false;
  }
  if (!PlayerKeyFromSeed(seed, key)) {
    error = Problem(path, "the crypto library did not start");
    return false;
  }
  return true;
}

bool ReadOrMakePlayerKey(const std::string& path, PlayerKey& key, std::string& error) {
  struct stat info {};
  // An existing entry of any kind, or any lstat error but ENOENT, goes to ReadPlayerKey, which
  // reports the problem rather than writing over it.
  if (lstat(path.c_str(), &info) == 0 || errno != ENOENT) return ReadPlayerKey(path, key, error);

  const std::size_t slash = path.rfind('/');
  // A path with no slash puts the key in the current folder; a path like "/player.key" gives an
  // empty folder, which ReplaceFile gets as "/".
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  PlayerKey made;
  if (!MakePlayerKey(made)) {
    error = Problem(path, "the crypto library did not start");
    return false;
  }
  if (!folder.empty() && folder != "." && !MakeUserFolder(folder.c_str())) {
    error = Problem(folder, "cannot make the folder");
    return false;
  }
  const std::string text = HexText(made.seed) + "\n";
  // The temporary name is the path plus ".XXXXXX", in the same folder as the key, held in a
  // writable buffer ending in NUL.
  std::vector<char> tempName(path.begin(), path.end());
  const std::string suffix = ".XXXXXX";
  tempName.insert(tempName.end(), suffix.begin(), suffix.end());
  tempName.push_back('\0');
  if (ReplaceFile(folder.empty() ? "/" : folder.c_str(), path.c_str(), tempName.data(), text.data(),
                  text.size(), 0600) != Replaced::kDone) {
    error = Problem(path, std::strerror(errno));
    return false;
  }
  return ReadPlayerKey(path, key, error);
}
