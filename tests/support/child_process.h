// Child processes for the tests: the game, the simulator, Xvfb and the
// desktop tools the tests drive them with.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// How a child is started besides its arguments. Every standard stream is a
// file or /dev/null, never the test's own: a child left running by a crashed
// test would otherwise hold the test runner's pipe open and stall the run.
struct Launch {
  std::filesystem::path folder{};          // its working folder; empty: the test's own
  std::vector<std::string> environment{};  // changes to the test's: "NAME=value" sets, "NAME" removes
  std::string input{};                     // standard input from this file; empty: /dev/null
  std::string output{};                    // standard output to this file; empty: /dev/null
  std::string errors{};                    // standard error to this file; empty: /dev/null
};

// A child the test owns: one still running when the object goes is killed,
// so no child outlives its test.
class Child {
 public:
  Child() = default;
  ~Child();
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Whether it was started at all.
  bool Started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The exit code, 1000 + the signal if it died of one, or -1 if it has not
  // ended within `limit`. Once it has ended, every later call gives the same.
  int WaitForExit(std::chrono::milliseconds limit);
  // The same, waiting as long as it takes.
  int WaitForExit();
  // Waits up to `limit` for the exit code; a child still running then is
  // killed and -1 returned.
  int EndOrKill(std::chrono::milliseconds limit);
  // Asks it to end (SIGTERM), then as EndOrKill.
  int Terminate(std::chrono::milliseconds limit);

 private:
  friend Child Start(const std::vector<std::string>& argv, const Launch& launch);
  friend int Run(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 std::chrono::milliseconds limit, std::string* output);
  explicit Child(pid_t pid) : pid_(pid) {}
  // Notes the status of a child that has ended.
  void Ended(int status);

  pid_t pid_ = -1;
  int code_ = -1;
  bool ended_ = false;
};

// Starts `argv` (argv[0] looked up on PATH unless it holds a slash); a child
// that did not start says so in Started().
Child Start(const std::vector<std::string>& argv, const Launch& launch = {});

// Runs `argv` as Start does with the environment changed as given, keeping
// its standard output in `output` when that is not null. Returns the exit
// code, 1000 + the signal if it died of one, or -1 if it could not be started
// or had to be killed after `limit`.
int Run(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
        std::chrono::milliseconds limit, std::string* output = nullptr);

// Whether `program` can be run: an absolute path that is executable, or a
// bare name found on PATH.
bool ProgramExists(const std::string& program);

}  // namespace testsupport
