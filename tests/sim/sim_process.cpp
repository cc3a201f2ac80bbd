/*
 * Runs the simulator binary as a child process inside a per-test scratch folder, with helpers to
 * write, read and list files there. Each Sandbox owns a temporary root holding a "work" subfolder.
 * The child's standard input, output and error are files in the root beside that subfolder, so
 * "work" holds only what the tests and the simulator put there. RunAs writes the input file,
 * starts the child in "work", waits for it, then reads back both output files.
 */
#include "sim/sim_process.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "support/child_process.h"
#include "support/files.h"

namespace simtest {

using testsupport::Slurp;

// work_ is declared after root_, so root_ has already been made when its path is used here.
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
  return RunAs({CORVANET_SIM_PATH}, args, input);
}

Outcome Sandbox::RunAs(const std::vector<std::string>& simulator, const std::vector<std::string>& args,
                       const std::string& input) const {
  const std::filesystem::path in = root_.path() / "stdin";
  const std::filesystem::path out = root_.path() / "stdout";
  const std::filesystem::path err = root_.path() / "stderr";
  std::ofstream(in, std::ios::binary) << input;

  std::vector<std::string> argv = simulator;
  argv.insert(argv.end(), args.begin(), args.end());
  testsupport::Child child = testsupport::Start(
      argv, {.folder = work_, .input = in.string(), .output = out.string(), .errors = err.string()});
  if (!child.Started()) throw std::runtime_error("the simulator could not be started");
  const int code = child.WaitForExit();
  Outcome outcome;
  // Any code of 1000 or more from WaitForExit becomes -1, which Outcome documents as a child that
  // did not exit normally.
  outcome.exitCode = code < 1000 ? code : -1;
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
