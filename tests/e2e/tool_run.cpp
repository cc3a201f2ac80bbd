/*
 * Starts a tool with posix_spawnp under a changed copy of this process's environment and reads its
 * standard output through a pipe until the pipe closes. It then reaps the child, and kills it with
 * SIGKILL if the deadline passes during either stage. ToolExists applies the same rule of a slash
 * or a PATH search, so a test can check for a tool before running it.
 */
#include "e2e/tool_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

extern char** environ;

namespace e2e {
namespace {

std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& change : changes) {
    // A change without '=' takes its whole text as the name: find returns npos, and substr then
    // keeps all of it.
    const std::string name = change.substr(0, change.find('='));
    // Every existing entry of that name goes first, so "HOME=/x" replaces HOME and "HOME" alone
    // only removes it. The '=' in the prefix keeps removing "PATH" from also removing "PATHEXT".
    std::erase_if(env, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

bool IsExecutable(const std::string& path) {
  struct stat info {};
  // Only a regular file this process may execute counts; a directory fails S_ISREG.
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
    // A timeout or a failed poll (such as EINTR) just loops back, and the deadline check above
    // ends the loop.
    if (poll(&watch, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // 0 is end of file, once all writers have closed; a read error also counts as finished.
    if (n <= 0) return true;
    if (output != nullptr) output->append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

bool ToolExists(const std::string& program) {
  if (program.find('/') != std::string::npos) return IsExecutable(program);
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // Empty entries, from "::" or a trailing colon, are skipped rather than standing for the
    // current folder.
    if (!folder.empty() && IsExecutable(folder + "/" + program)) return true;
  }
  return false;
}

int RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& envChanges,
            std::chrono::milliseconds limit, std::string* output) {
  if (argv.empty()) return -1;
  std::vector<std::string> env = ChangedEnvironment(envChanges);
  std::vector<char*> envp;
  // These pointers point into env's strings, so env must outlive the spawn.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int fds[2];
  // O_CLOEXEC keeps both ends out of the child; only the copy that adddup2 puts on stdout
  // survives, since dup2 clears the flag on the new descriptor.
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end at once; otherwise the pipe would never reach end of file, and
  // Drain would wait out the whole limit.
  close(fds[1]);
  if (failed != 0) {
    close(fds[0]);
    return -1;
  }

  // One deadline covers both the reading and the reaping.
  const auto end = std::chrono::steady_clock::now() + limit;
  const bool inTime = Drain(fds[0], output, end);
  close(fds[0]);
  int status = 0;
  if (!inTime) {
    kill(pid, SIGKILL);
    // Reaps the killed child so that it does not remain a zombie.
    waitpid(pid, &status, 0);
    return -1;
  }
  // The pipe closes when the tool ends (or hands it to a child of its own,
  // which none of these tools does); the exit follows at once.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(2000);
  }
  // A child killed by SIGKILL (9), for example, gives 1009.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

}  // namespace e2e
