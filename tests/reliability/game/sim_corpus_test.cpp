// The simulator's command line on every input-script and state seed of the
// fuzz corpora (the good, the bad and whatever once broke a reader): each run
// either completes with exit 0 and its outputs, or stops with exit 2, one
// line on standard error that names the file, and no output file created.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "sim/sim_process.h"

namespace {

namespace fs = std::filesystem;
using simtest::Sandbox;

std::vector<fs::path> CorpusFiles(const char* target) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(CORVANET_FUZZ_CORPUS_DIR) / target)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Runs one file as the given option's input; frames are bounded, so that a
// script of two billion frames is read in full but run only briefly.
void ExpectCleanOutcome(const char* option, const fs::path& file) {
  SCOPED_TRACE(file.filename().string());
  Sandbox sandbox;
  const simtest::Outcome outcome =
      sandbox.Run({option, file.string(), "--frames", "30", "--dump", "dump.json", "--events", "events.jsonl"});
  if (outcome.exitCode == 0) {
    EXPECT_TRUE(sandbox.Exists("dump.json"));
    EXPECT_TRUE(sandbox.Exists("events.jsonl"));
    EXPECT_EQ(outcome.err, "");
    return;
  }
  ASSERT_EQ(outcome.exitCode, 2) << outcome.err;
  EXPECT_EQ(outcome.err.rfind("corvanet-sim: ", 0), 0u) << outcome.err;
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_EQ(outcome.err.back(), '\n');
  EXPECT_NE(outcome.err.find(file.string()), std::string::npos) << "the message does not name the file";
  EXPECT_EQ(sandbox.Listing(), std::set<std::string>{}) << "a refused run left files";
}

TEST(SimCommandLineOnCorpus, InputScriptsRunOrAreRefusedInOneLine) {
  const auto files = CorpusFiles("input_script");
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) ExpectCleanOutcome("--input", file);
}

TEST(SimCommandLineOnCorpus, StatesRunOrAreRefusedInOneLine) {
  const auto files = CorpusFiles("state_json");
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) ExpectCleanOutcome("--state", file);
}

}  // namespace
