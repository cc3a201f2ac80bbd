/*
 * Helpers shared by the fuzz targets: a check failure that prints and aborts, a scratch working
 * folder, and whole-file reads and writes. EnterScratchFolder picks a base (the environment
 * variable, else a writable /dev/shm, else the system temp folder), makes a unique folder there,
 * moves into it, and registers its removal at exit.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fuzz {

void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

namespace {

std::string scratchFolder;

void RemoveScratchFolder() {
  std::error_code ignored;
  // Leaves the folder before removing it; removal errors land in `ignored`, since nothing can
  // report them during exit.
  if (chdir("/") == 0) std::filesystem::remove_all(scratchFolder, ignored);
}

}  // namespace

std::string EnterScratchFolder(const char* name) {
  std::error_code error;
  // The error_code overload keeps a missing /dev/shm from throwing.
  const bool inMemory = std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0;
  // libFuzzer may end without running atexit handlers, so fuzz/run.sh names
  // a folder of its own to hold these and removes it afterwards.
  const char* chosen = std::getenv("CORVANET_FUZZ_SCRATCH");
  const std::filesystem::path base = chosen != nullptr && *chosen != '\0' ? std::filesystem::path(chosen)
                                     : inMemory ? std::filesystem::path("/dev/shm")
                                                : std::filesystem::temp_directory_path();
  // mkdtemp overwrites the six X's in place, so the string must be writable.
  std::string folder = (base / (std::string(name) + "-XXXXXX")).string();
  if (mkdtemp(folder.data()) == nullptr || chdir(folder.c_str()) != 0) Fail("no scratch folder");
  // Gone again after a run that ends normally; one that crashed keeps it.
  scratchFolder = folder;
  std::atexit(RemoveScratchFolder);
  return folder;
}

void WriteFile(const char* path, const std::uint8_t* data, std::size_t size) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail(std::string("cannot write ") + path);
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A write returning 0 counts as failure, so the loop cannot spin without progress.
    if (n <= 0) Fail(std::string("cannot write ") + path);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  close(fd);
}

bool ReadFile(const char* path, std::string& contents) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  contents.clear();
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) contents.append(buffer, got);
  // fread returns 0 both at end of file and on error; ferror tells them apart.
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

}  // namespace fuzz
