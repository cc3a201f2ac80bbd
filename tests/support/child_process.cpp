/*
 * Starts the tests' child processes with posix_spawnp and follows each one to its exit through a
 * Child object. Spawn builds the environment and the three standard streams. Start hands back the
 * running Child, while Run also joins a pipe to its standard output and drains it under a
 * deadline. Child keeps a single exit status, written by Ended and shared by all the waiting
 * calls, so once any of them has reaped the child the others just return the stored code.
 * EndOrKill underlies the destructor, move assignment and Terminate, so a child is reaped before
 * its Child lets go of it.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <utility>

extern char** environ;

namespace testsupport {
namespace {

// Copies the current environment, then applies each change in order. Everything before the first
// '=' is the name, every entry starting with "name=" is dropped, and the change is appended only
// if it has an '='. So "HOME=/tmp" replaces HOME, while "HOME" alone just removes it.
std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(env, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

// The one place a child is made. Standard output goes to `outputFd` when it
// is not -1, else as `launch` says.
pid_t Spawn(const std::vector<std::string>& argv, const Launch& launch, int outputFd) {
  if (argv.empty()) return -1;
  std::vector<std::string> env = ChangedEnvironment(launch.environment);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  auto file = [](const std::string& name) { return name.empty() ? "/dev/null" : name.c_str(); };
  const int create = O_WRONLY | O_CREAT | O_TRUNC;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!launch.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, launch.folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, file(launch.input), O_RDONLY, 0);
  if (outputFd >= 0) {
    // The duplicate made in the child does not carry the pipe end's close-on-exec flag, so
    // standard output survives the exec while the original pipe descriptors are closed by it.
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, file(launch.output), create, 0644);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, file(launch.errors), create, 0644);
  pid_t pid = -1;
  // posix_spawnp reports failure as an error number, so pid is forced back to -1 and
  // Child::Started then says false.
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool IsExecutable(const std::string& path) {
  struct stat info {};
  // S_ISREG rules out folders, which access(X_OK) would accept because a searchable folder has the
  // execute bit.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Collects whatever the child writes until the pipe closes or time is up;
// false when time ran out first.
bool Drain(int fd, std::string* output, std::chrono::steady_clock::time_point end) {
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watch{fd, POLLIN, 0};
    if (poll(&watch, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return true;
    // With a null output the data is still read and dropped, so the child never blocks on a full
    // pipe.
    if (output != nullptr) output->append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

Child::~Child() { EndOrKill(std::chrono::milliseconds(0)); }

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), code_(other.code_), ended_(other.ended_) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    EndOrKill(std::chrono::milliseconds(0));
    pid_ = std::exchange(other.pid_, -1);
    code_ = other.code_;
    ended_ = other.ended_;
  }
  return *this;
}

void Child::Ended(int status) {
  ended_ = true;
  // Exit codes stay within 0 to 255 and a death by signal maps above them, so SIGKILL (9) gives
  // 1009 and cannot be mistaken for an exit code.
  code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

int Child::WaitForExit(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  const auto end = std::chrono::steady_clock::now() + limit;
  // Asked at least once, so a limit of 0 still sees a child that has ended;
  // asked often at first, since the tools the tests run end within moments.
  for (int asked = 1; !ended_; ++asked) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      Ended(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= end) return -1;
    // Sleeps 1, 2, ... up to 20 ms and then 20 ms each time, so the first twenty checks span about
    // 210 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(asked, 20)));
  }
  return code_;
}

int Child::WaitForExit() {
  if (pid_ <= 0) return -1;
  int status = 0;
  if (!ended_ && waitpid(pid_, &status, 0) == pid_) Ended(status);
  return ended_ ? code_ : -1;
}

int Child::EndOrKill(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  const int code = WaitForExit(limit);
  if (!ended_) {
    // SIGKILL cannot be caught, so the blocking waitpid returns once the child is gone. The
    // recorded code is then 1009, but this call still returns -1.
    kill(pid_, SIGKILL);
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_) Ended(status);
    return -1;
  }
  return code;
}

int Child::Terminate(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  if (!ended_) kill(pid_, SIGTERM);
  return EndOrKill(limit);
}

Child Start(const std::vector<std::string>& argv, const Launch& launch) {
  return Child(Spawn(argv, launch, -1));
}

int Run(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
        std::chrono::milliseconds limit, std::string* output) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  Child child(Spawn(argv, {.environment = environment}, fds[1]));
  // The parent's writing end must be closed, or read never sees end of file and Drain always runs
  // to its deadline.
  close(fds[1]);
  if (!child.Started()) {
    close(fds[0]);
    return -1;
  }
  const auto end = std::chrono::steady_clock::now() + limit;
  const bool inTime = Drain(fds[0], output, end);
  close(fds[0]);
  if (!inTime) return child.EndOrKill(std::chrono::milliseconds(0));
  // The pipe closes when the program ends (or hands it to a child of its own,
  // which none of those run here does); the exit follows at once.
  return child.EndOrKill(std::chrono::duration_cast<std::chrono::milliseconds>(
      end - std::chrono::steady_clock::now()));
}

bool ProgramExists(const std::string& program) {
  if (program.find('/') != std::string::npos) return IsExecutable(program);
  const char* path = std::getenv("PATH");
  // With PATH unset, /usr/bin and /bin are searched; empty entries, as in "/opt/bin::/usr/bin",
  // are skipped.
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && IsExecutable(folder + "/" + program)) return true;
  }
  return false;
}

}  // namespace testsupport
