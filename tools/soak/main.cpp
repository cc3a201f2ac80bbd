// corvanet-soak: long random games over the simulator, checked frame by frame.
//
//   corvanet-soak [--frames N] [--first-seed S] [--session-frames N]
//                 [--fill-every N] [--script FILE]
//
// Runs in a scratch folder of its own, so the player's record file is never
// touched; the folder is removed after a run that passed and kept (its path
// printed) after one that failed. Exit status 0 passed, 1 failed, 2 bad usage.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "soak/soak_run.h"

namespace {

constexpr const char* kUsage =
    "usage: corvanet-soak [--frames N] [--first-seed S] [--session-frames N]\n"
    "                     [--fill-every N] [--script FILE]\n"
    "  --frames N          frames in all (default 1000000)\n"
    "  --first-seed S      seed of the first session; each next session adds 1 (default 1)\n"
    "  --session-frames N  frames per session, each with its own seed (default 50000)\n"
    "  --fill-every N      drive every pool full about once in N frames of play;\n"
    "                      0 never (default 4000)\n"
    "  --script FILE       write the inputs as a simulator input script; the run\n"
    "                      then fills no pool and gives no spare lives, so that\n"
    "                      corvanet-sim --seed S --input FILE replays it (one\n"
    "                      session: S is --first-seed)\n";

template <typename T>
bool ParseNumber(std::string_view text, T& value, T lowest) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= lowest;
}

bool ParseArgs(int argc, char** argv, soak::SoakOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (i + 1 >= argc) return false;
    const std::string_view value = argv[++i];
    bool ok = false;
    if (name == "--frames") {
      ok = ParseNumber<std::int64_t>(value, options.frames, 1);
    } else if (name == "--first-seed") {
      ok = ParseNumber<std::uint32_t>(value, options.firstSeed, 0);
    } else if (name == "--session-frames") {
      ok = ParseNumber<std::int64_t>(value, options.sessionFrames, 1);
    } else if (name == "--fill-every") {
      ok = ParseNumber<int>(value, options.fillEvery, 0);
    } else if (name == "--script") {
      options.scriptPath = std::filesystem::absolute(std::string(value)).string();
      ok = true;
    }
    if (!ok) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  soak::SoakOptions options;
  if (!ParseArgs(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string folder = (std::filesystem::temp_directory_path() / "corvanet-soak-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr || chdir(folder.c_str()) != 0) {
    std::cerr << "corvanet-soak: cannot make a scratch folder\n";
    return 1;
  }
  const soak::SoakReport report = soak::RunSoak(options);
  soak::PrintReport(report, std::cout);
  if (!report.Passed()) {
    std::cout << "the run's folder is kept: " << folder << '\n';
    return 1;
  }
  if (chdir("/") == 0) std::filesystem::remove_all(folder);
  return 0;
}
