// Where the game finds its data, as a table: a data/ folder in the working
// folder comes first, whole (an empty one beats installed data); without one
// the data installed beside the program; with neither the game still runs,
// draws its sky and nothing else, and ends with 0 on Escape.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "e2e/game_run.h"
#include "e2e/screen_checks.h"
#include "install/installed_run.h"

namespace install {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using e2e::Image;

enum class WorkingData { kNone, kEmpty, kCopy };

struct LookupCase {
  const char* name;
  Install install;
  WorkingData working;
  bool titleDrawn;
};

void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.name; }

class DataLookup : public ::testing::TestWithParam<LookupCase> {
 protected:
  InstalledRun run;
};

TEST_P(DataLookup, DrawsTheTitleOnlyWhenTheDataItChoseHoldsIt) {
  const LookupCase& c = GetParam();
  if (c.working != WorkingData::kNone) fs::create_directory(run.work / "data");
  if (c.working == WorkingData::kCopy) {
    fs::copy(CORVANET_SOURCE_DIR "/data", run.work / "data", fs::copy_options::recursive);
  }
  const std::vector<std::string> before = Contents(run.work);
  ASSERT_TRUE(run.Start(c.install.program));

  bool shown = false;
  if (c.titleDrawn) {
    run.WaitForScreen([](const Image& s) { return e2e::TitleMatch(s) > 0.95; }, shown);
    EXPECT_TRUE(shown) << "the title picture was not drawn";
  } else {
    // The sky is drawn without any data; once it shows, frames are running
    // and the title would have come with the first of them.
    run.WaitForScreen([](const Image& s) { return e2e::TitleSkyShare(s, e2e::kDaySky) > 0.9; }, shown);
    ASSERT_TRUE(shown) << "the sky was not drawn";
    std::this_thread::sleep_for(500ms);
    const Image screen = run.x.Screenshot();
    EXPECT_LT(e2e::TitleMatch(screen), 0.2) << "a title picture was drawn";
    EXPECT_GT(e2e::ShareOf(screen, {0, 0, 640, 480}, e2e::kDaySky, e2e::kTolerance), 0.95)
        << "more than the sky was drawn: clouds or captions";
  }
  EXPECT_EQ(run.HoldUntilEnd({"Escape"}), 0);
  EXPECT_EQ(Contents(run.work), before);
  EXPECT_FALSE(fs::exists(run.dataHome)) << "the player's folder was made without a record to keep";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataLookup,
    ::testing::Values(LookupCase{"WorkingDataOnly", BuildTree(), WorkingData::kCopy, true},
                      LookupCase{"WorkingDataBeatsInstalled", Staged(), WorkingData::kEmpty, false},
                      LookupCase{"InstalledDataOnly", Staged(), WorkingData::kNone, true},
                      LookupCase{"Neither", BuildTree(), WorkingData::kNone, false}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace install
