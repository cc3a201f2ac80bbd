// The installed game as a player starts it: from an unrelated, empty folder,
// for the staged install and for the unpacked Debian package alike. It finds
// its artwork beside the program, keeps the record and the replays of a lost
// game in the player's XDG data folder, and writes nothing where it was started.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "e2e/game_run.h"
#include "e2e/screen_checks.h"
#include "install/installed_run.h"
#include "support/child_process.h"
#include "support/files.h"

namespace install {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using e2e::Image;

// The record a game lost with 0 points leaves: "■ハイスコア", CR LF,
// "あなたのハイスコアは0点です★", in Shift-JIS.
const std::string kRecordOfZero =
    "\x81\xA1\x83\x6E\x83\x43\x83\x58\x83\x52\x83\x41\r\n"
    "\x82\xA0\x82\xC8\x82\xBD\x82\xCC\x83\x6E\x83\x43\x83\x58\x83\x52\x83\x41\x82\xCD"
    "0\x93\x5F\x82\xC5\x82\xB7\x81\x9A";

class InstalledGame : public ::testing::TestWithParam<Install> {
 protected:
  InstalledRun run;
};

TEST_P(InstalledGame, DrawsItsTitleFromAnEmptyFolderAndKeepsTheRecordInThePlayersDataFolder) {
  ASSERT_TRUE(run.Start(GetParam().program));

  // The title picture and the clouds come from the installed data: a frame of
  // sky alone, or black, would fail here.
  bool shown = false;
  const Image title =
      run.WaitForScreen([](const Image& s) { return e2e::TitleMatch(s) > 0.95; }, shown);
  ASSERT_TRUE(shown) << "the title picture was not drawn";
  EXPECT_GT(e2e::CaptionMatch(title, e2e::kScoreCaption), 0.95) << "the score caption's glyphs";

  // A game lost at once: Up held with Z starts at rank 2000, whose waves fire
  // at the angel from the first seconds; Z stays held, so it never shoots and
  // the score stays 0.
  ASSERT_TRUE(run.x.KeysDown({"Up", "z"}));
  run.WaitForScreen([](const Image& s) { return e2e::TitleMatch(s) < 0.5; }, shown);
  EXPECT_TRUE(run.x.KeysUp({"Up"}));
  const fs::path folder = run.dataHome / "corvanet";
  const fs::path record = folder / e2e::kRecordName;
  const auto end = std::chrono::steady_clock::now() + 120s;
  while (shown && !fs::exists(record) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(run.x.KeysUp({"z"}));
  ASSERT_TRUE(shown) << "Z did not start a game";
  ASSERT_TRUE(fs::exists(record)) << "no record in " << folder << " within two minutes";
  EXPECT_EQ(testsupport::Slurp(record), kRecordOfZero);
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::mask, fs::perms::owner_all);

  EXPECT_EQ(run.HoldUntilEnd({"Escape"}), 0);
  EXPECT_EQ(Contents(run.work), std::vector<std::string>{}) << "written into the working folder";
  EXPECT_EQ(Contents(run.home), std::vector<std::string>{}) << "written into HOME past XDG_DATA_HOME";
  // The record, and the game that set it kept as both the last and the best replay.
  std::vector<std::string> kept = {"corvanet", "corvanet/" + e2e::kRecordName, "corvanet/replays",
                                   "corvanet/replays/best.replay", "corvanet/replays/last.replay"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(Contents(run.dataHome), kept);

  // The replay checker the manual page names is installed beside the game
  // and accepts the replay the game kept, and refuses it with a score that
  // game did not reach.
  const fs::path best = folder / "replays/best.replay";
  std::string replay = testsupport::Slurp(best);
  const std::string score = "\n# score 0\n";
  ASSERT_NE(replay.find(score), std::string::npos) << replay.substr(0, 200);
  const fs::path altered = run.scratch.path() / "altered.replay";
  std::ofstream(altered, std::ios::binary) << replay.replace(replay.find(score), score.size(), "\n# score 10\n");
  struct Verdict {
    fs::path replay;
    int code;
  };
  for (const Verdict& verdict : {Verdict{best, 0}, Verdict{altered, 1}}) {
    std::string said;
    EXPECT_EQ(testsupport::Run({GetParam().checker, "--replay", verdict.replay.string(), "--verify"}, {}, 120s, &said),
              verdict.code)
        << verdict.replay << ": " << said;
  }
}

INSTANTIATE_TEST_SUITE_P(Installs, InstalledGame, ::testing::Values(Staged(), Unpacked()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace install
