// The game's command line as a player meets it: --help and --version answer
// and end, and anything else is refused with one line naming it and exit
// code 2, before any window could open.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

struct Outcome {
  int code;
  std::string out, err;
};

// Runs the game with `arguments` where no window can open: a display that
// leads nowhere would end a game that tried with 255, not 2.
Outcome RunGame(const std::vector<std::string>& arguments) {
  testsupport::TempDir scratch;
  std::vector<std::string> argv = {CORVANET_GAME_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  testsupport::Child game = testsupport::Start(
      argv, {.folder = scratch.path(),
             .environment = {"DISPLAY=:9999", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"},
             .output = scratch.File("out"),
             .errors = scratch.File("err")});
  EXPECT_TRUE(game.Started());
  const int code = game.EndOrKill(20s);
  return {code, testsupport::Slurp(scratch.File("out")), testsupport::Slurp(scratch.File("err"))};
}

struct BadCase {
  std::vector<std::string> arguments;
  std::string named;  // what the line must quote
};

TEST(CommandLine, RefusesEachBadArgumentWithOneLineNamingItAndExitCode2) {
  const BadCase cases[] = {
      {{"--bogus"}, "'--bogus'"},
      {{"play"}, "'play'"},
      {{"-h"}, "'-h'"},
      {{"--HELP"}, "'--HELP'"},
      {{"--help=yes"}, "'--help=yes'"},
      {{"--version", "--nope"}, "'--nope'"},
      {{"--nope", "--version"}, "'--nope'"},
      {{"--help", "extra"}, "'extra'"},
      {{""}, "''"},
      {{"-"}, "'-'"},
      {{"--"}, "'--'"},
      // A replay to watch is read whole before any window opens.
      {{"--replay"}, "--replay needs a value FILE"},
      {{"--replay="}, "--replay: bad value ''"},
      {{"--replay", "nowhere.replay"}, "'nowhere.replay'"},
      {{"--replay", "/"}, "'/'"},
      {{"--replay", "/dev/null"}, "/dev/null:1:"},
      {{"--scale", "5"}, "'5'"},
      {{"--scale=0"}, "'0'"},
      {{"--scale", "2x"}, "'2x'"},
      {{"--scale"}, "--scale"},
      {{"--settings="}, "''"},
      {{"--mute=yes"}, "'--mute=yes'"},
      {{"--fullscreen", "--window", "--bogus"}, "'--bogus'"},
      // A code is checked before anything is asked of a board.
      {{"--join"}, "--join needs a value CODE"},
      {{"--join", "cj1_x"}, "'cj1_x'"},
      {{"--join-code", "--board-top"}, "--join-code"},
  };
  for (const BadCase& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    const Outcome outcome = RunGame(c.arguments);
    EXPECT_EQ(outcome.code, 2) << shown;
    EXPECT_EQ(outcome.out, "") << shown;
    ASSERT_FALSE(outcome.err.empty()) << shown;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << shown << ": not one line: " << outcome.err;
    EXPECT_EQ(outcome.err.rfind("corvanet: ", 0), 0u) << shown << ": " << outcome.err;
    EXPECT_NE(outcome.err.find(c.named), std::string::npos) << shown << ": " << outcome.err;
  }
}

TEST(CommandLine, VersionPrintsTheNameAndVersion) {
  const Outcome outcome = RunGame({"--version"});
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.out, "Corvanet 1.03\n");
  EXPECT_EQ(outcome.err, "");
}

TEST(CommandLine, HelpFitsOneScreenAndNamesTheKeysOptionsAndFiles) {
  for (const auto& arguments : {std::vector<std::string>{"--help"}, {"--version", "--help"}}) {
    const Outcome outcome = RunGame(arguments);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out.rfind("Usage: corvanet", 0), 0u) << outcome.out;
    for (const char* part : {"Keys:", "Escape", "Options:", "--help", "--version", "Files:",
                             "XDG_DATA_HOME", "./data/"}) {
      EXPECT_NE(outcome.out.find(part), std::string::npos) << part;
    }
    // A terminal's first screen: 24 lines of 80 columns.
    int lines = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = outcome.out.find('\n', start)) != std::string::npos; start = end + 1) {
      ++lines;
      // Bytes over-count the Japanese file name's columns, so count characters.
      int columns = 0;
      for (std::size_t i = start; i < end; ++i) columns += (outcome.out[i] & 0xC0) != 0x80;
      EXPECT_LE(columns, 80) << outcome.out.substr(start, end - start);
    }
    EXPECT_LE(lines, 24);
  }
}

}  // namespace
