#include "sim/sim_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace simtest {
namespace {

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

Sandbox::Sandbox() : work_(root_.path() / "work") { std::filesystem::create_directory(work_); }

Sandbox::~Sandbox() = default;

void Sandbox::Write(const std::string& name, const std::string& text) const {
  std::ofstream(work_ / name, std::ios::binary) << text;
}

std::string Sandbox::Read(const std::string& name) const { return Slurp(work_ / name); }

bool Sandbox::Exists(const std::string& name) const {
  return std::filesystem::exists(work_ / name);
}

std::set<std::string> Sandbox::Listing() const {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(work_)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

Outcome Sandbox::Run(const std::vector<std::string>& args, const std::string& input) const {
  const std::filesystem::path in = root_.path() / "stdin";
  const std::filesystem::path out = root_.path() / "stdout";
  const std::filesystem::path err = root_.path() / "stderr";
  std::ofstream(in, std::ios::binary) << input;

  std::vector<char*> argv;
  std::string program = CORVANET_SIM_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec.
    const int inFd = ::open(in.c_str(), O_RDONLY);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (inFd < 0 || outFd < 0 || errFd < 0 || ::chdir(work_.c_str()) != 0) ::_exit(126);
    ::dup2(inFd, 0);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (child < 0) throw std::runtime_error("fork failed");

  int status = 0;
  ::waitpid(child, &status, 0);
  Outcome outcome;
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = Slurp(out);
  outcome.err = Slurp(err);
  return outcome;
}

std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

}  // namespace simtest
