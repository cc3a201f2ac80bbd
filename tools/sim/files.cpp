/*
 * Reads inputs whole and manages the simulator's outputs through POSIX calls under stdio. An
 * OutputFile goes Open, Start, Write, Close, or else Open then Discard. Open records whether it
 * created the file, so Discard removes only such a file, and Start empties only regular files.
 * Standard output stands in for '-' and is flushed but never closed.
 */
#include "sim/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {
namespace {

std::string Problem(const char* verb, const std::string& path, int errorNumber) {
  return std::string("cannot ") + verb + " '" + path + "': " + std::strerror(errorNumber);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
  const bool standardInput = path == "-";
  std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = Problem("read", path, errno);
    return false;
  }
  std::string read;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) read.append(buffer, got);
  // A directory opens fine and fails only here.
  const bool failed = std::ferror(file) != 0;
  // errno is kept before fclose, which may change it.
  const int readError = errno;
  if (!standardInput) std::fclose(file);
  if (failed) {
    error = Problem("read", path, readError);
    return false;
  }
  text = std::move(read);
  return true;
}

OutputFile::~OutputFile() {
  if (stream_ != nullptr && !standardOutput_) std::fclose(stream_);
}

bool OutputFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  if (path.empty()) return true;
  if (path == "-") {
    standardOutput_ = true;
    stream_ = stdout;
    return true;
  }
  // Not truncated yet: a file that exists keeps its contents until Start.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  created_ = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    error = Problem("write", path, errno);
    return false;
  }
  stream_ = ::fdopen(fd, "w");
  if (stream_ == nullptr) {
    error = Problem("write", path, errno);
    ::close(fd);
    // A file created here is removed again if no stream can be made on it.
    if (created_) ::unlink(path.c_str());
    return false;
  }
  return true;
}

void OutputFile::Discard() {
  if (stream_ == nullptr || standardOutput_) return;
  std::fclose(stream_);
  stream_ = nullptr;
  if (created_) ::unlink(path_.c_str());
}

bool OutputFile::Start(std::string& error) {
  if (stream_ == nullptr || standardOutput_) return true;
  // Devices and pipes (/dev/null, a shell's process substitution) have
  // nothing to empty.
  struct stat status {};
  // If fstat itself fails, the truncation is still tried.
  if (::fstat(::fileno(stream_), &status) == 0 && !S_ISREG(status.st_mode)) return true;
  if (::ftruncate(::fileno(stream_), 0) != 0) {
    error = Problem("write", path_, errno);
    return false;
  }
  return true;
}

void OutputFile::Write(std::string_view text) {
  if (stream_ != nullptr) std::fwrite(text.data(), 1, text.size(), stream_);
}

bool OutputFile::Close(std::string& error) {
  if (stream_ == nullptr) return true;
  // errno is cleared first, so a failure that sets no errno is reported as EIO rather than with a
  // stale reason.
  errno = 0;
  bool ok = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  // fclose runs even when the flush failed, and the stream is dropped either way, so a second
  // Close returns true.
  if (!standardOutput_) ok = std::fclose(stream_) == 0 && ok;
  stream_ = nullptr;
  if (!ok) error = Problem("write", path_, errno != 0 ? errno : EIO);
  return ok;
}

}  // namespace sim
