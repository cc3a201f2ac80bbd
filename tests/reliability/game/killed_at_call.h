// A piece of work run in a traced child and killed with SIGKILL at a chosen
// system call, the way a crash or a power cut would stop it: how the files
// the game keeps are shown to survive being stopped at any moment.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

inline bool IsRename(std::uint64_t nr) { return nr == SYS_rename || nr == SYS_renameat || nr == SYS_renameat2; }

struct Kill {
  bool happened = false;  // false: the work ran to its end first
  int step = 0;           // which system call of the work it was, from 1
  std::uint64_t syscall = 0;
};

// Runs `work` in a traced child in `folder` and kills it with SIGKILL as it
// enters the first system call (counted from the start of the work) that
// `chosen(step, number)` picks, so that call never runs.
template <typename Work, typename Choice>
Kill KillAtCall(const std::filesystem::path& folder, Work work, Choice chosen) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0 || ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(2);
    raise(SIGSTOP);
    work();
    _exit(0);
  }
  Kill kill;
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
    ADD_FAILURE() << "the traced child did not start";
    return kill;
  }
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int entries = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) != 0) break;
    if (waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status)) return kill;
    if (!WIFSTOPPED(status) || WSTOPSIG(status) != (SIGTRAP | 0x80)) continue;
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) break;
    if (info.op != PTRACE_SYSCALL_INFO_ENTRY || !chosen(++entries, info.entry.nr)) continue;
    kill = {true, entries, info.entry.nr};
    break;
  }
  ::kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return kill;
}

inline bool CanTrace() {
  const pid_t child = fork();
  if (child == 0) _exit(ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? 0 : 1);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
