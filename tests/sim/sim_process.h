// Running the simulator binary as a child process inside a scratch directory.
#pragma once

#include <nlohmann/json.hpp>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace simtest {

struct Outcome {
  int exitCode = -1;  // -1 if the child did not exit normally
  std::string out;    // standard output
  std::string err;    // standard error
};

// A fresh working directory for one test, removed afterwards. The child's
// standard streams are kept outside it, so the directory holds only what the
// test wrote and what the simulator created.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  void Write(const std::string& name, const std::string& text) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  std::set<std::string> Listing() const;
  const std::filesystem::path& Path() const { return work_; }

  // Runs the simulator with these arguments, `input` on its standard input.
  Outcome Run(const std::vector<std::string>& args, const std::string& input = "") const;
  // The same with another simulator's command: another machine's build, run
  // by its emulator ({"qemu-aarch64", "-L", ROOT, PROGRAM}).
  Outcome RunAs(const std::vector<std::string>& simulator, const std::vector<std::string>& args,
                const std::string& input = "") const;

 private:
  testsupport::TempDir root_;
  std::filesystem::path work_;
};

// Parses JSON Lines into one value per line.
std::vector<nlohmann::json> JsonLines(const std::string& text);

}  // namespace simtest
