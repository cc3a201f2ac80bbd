// The simulator's files: reading its inputs whole, and outputs that are all
// opened before the run and leave no trace if the run never starts.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace sim {

// Reads a whole file, or standard input for "-". On failure returns false
// with "cannot read 'PATH': reason" in `error`.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error);

// A file named on the command line for writing, or standard output for "-".
//
// Opening neither creates nor empties anything that can be noticed later:
// a file it created is removed again by Discard, and one that already
// existed keeps its contents until Start. So a run that stops on bad input
// leaves every output as it found it.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Does nothing for an empty path. False with a one-line `error` on failure.
  bool Open(const std::string& path, std::string& error);
  // Closes, and removes the file if Open created it.
  void Discard();
  // Empties the file: the run is going ahead.
  bool Start(std::string& error);

  bool IsOpen() const { return stream_ != nullptr; }
  void Write(std::string_view text);
  // Flushes and closes; false with `error` if anything written was lost.
  bool Close(std::string& error);

 private:
  std::string path_;
  std::FILE* stream_ = nullptr;
  bool created_ = false;
  bool standardOutput_ = false;
};

}  // namespace sim
