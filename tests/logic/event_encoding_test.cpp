// Each platform call as the simulator's event log writes it: made through the
// headless backend, encoded, and compared with the text a reader of the log
// sees.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "sim/events.h"

namespace {

// Every call is encoded as a JSON array of its name and then its arguments; a picture from a grid
// also logs its tile index after the path, and a single picture logs the path alone.
TEST(EventEncoding, EveryLoggedCallReadsAsItsNameAndArguments) {
  headless::Reset();
  // These loads come before the groups to record are chosen below, and each case expects exactly
  // one recorded call, so none of the loads may show up in what the first case takes.
  PictureHandle sheet[48];
  LoadPictureGrid("./data/char.bmp", 48, 6, 8, 16, 16, sheet);
  const PictureHandle arrow = LoadPicture("./data/allow.bmp");
  const SoundHandle chime = LoadEffectSound("./data/cursor33.wav", 3);

  // Each case pairs one call with the exact compact text it must encode to: colours as [r,g,b]
  // arrays, the blend mode as its integer, and the tune mode as "loop" or "once".
  const struct {
    std::function<void()> call;
    const char* expected;
  } cases[] = {
      {[&] { DrawPicture(160, 40, sheet[7]); }, R"(["DrawPicture",160,40,"./data/char.bmp",7])"},
      {[&] { DrawPicture(-3, 500, arrow); }, R"(["DrawPicture",-3,500,"./data/allow.bmp"])"},
      {[&] { DrawPictureRotated(80, 240, 1.5, arrow); },
       R"(["DrawPictureRotated",80,240,1.5,"./data/allow.bmp"])"},
      {[&] { DrawPictureRotated(1, 2, -0.25, sheet[0]); },
       R"(["DrawPictureRotated",1,2,-0.25,"./data/char.bmp",0])"},
      {[] { FillBox(0, 0, 640, 480, MakeColour(128, 128, 255)); },
       R"(["FillBox",0,0,640,480,[128,128,255]])"},
      {[] { FillDisc(300, 200, 12, MakeColour(0, 0, 0)); }, R"(["FillDisc",300,200,12,[0,0,0]])"},
      {[] { SetBlendAlpha(kBlendAlpha, 100); }, R"(["SetBlendAlpha",1,100])"},
      {[] { SetBlendAlpha(kBlendNone, 255); }, R"(["SetBlendAlpha",0,255])"},
      {[] { SetTint(255, 0, 16); }, R"(["SetTint",255,0,16])"},
      {[] { ClearBackBuffer(); }, R"(["ClearBackBuffer"])"},
      {[] { PresentFrame(); }, R"(["PresentFrame"])"},
      {[&] { PlayEffect(chime); }, R"(["PlayEffect","./data/cursor33.wav"])"},
      {[] { PlayTune("./data/quil_town008.mid", TunePlay::kLoop); },
       R"(["PlayTune","./data/quil_town008.mid","loop"])"},
      {[] { PlayTune("./data/quil_jingle001.mid", TunePlay::kOnce); },
       R"(["PlayTune","./data/quil_jingle001.mid","once"])"},
      {[] { StopTune(); }, R"(["StopTune"])"},
  };

  headless::RecordGroups({headless::OpGroup::kDraw, headless::OpGroup::kSound});
  for (const auto& c : cases) {
    c.call();
    // TakeCalls must empty the record for the size check to hold; otherwise the second case would
    // also see the first case's call.
    const auto calls = headless::TakeCalls();
    ASSERT_EQ(calls.size(), 1u) << c.expected;
    // dump() with no indent writes JSON without spaces, which is how the expected strings are
    // spelled.
    EXPECT_EQ(sim::CallToJson(calls[0]).dump(), c.expected);
  }
  headless::Reset();
}

// A frame event wraps its number and its calls in order, and an empty list still writes
// "calls":[].
TEST(EventEncoding, AFrameIsOneObjectWithItsNumberAndCalls) {
  headless::Reset();
  headless::RecordGroups({headless::OpGroup::kDraw});
  ClearBackBuffer();
  PresentFrame();
  EXPECT_EQ(sim::FrameEvent(12, headless::TakeCalls()).dump(),
            R"({"frame":12,"calls":[["ClearBackBuffer"],["PresentFrame"]]})");
  EXPECT_EQ(sim::FrameEvent(0, {}).dump(), R"({"frame":0,"calls":[]})");
  headless::Reset();
}

TEST(EventEncoding, AnInvalidHandleIsLoggedWithoutAFile) {
  headless::Reset();
  headless::RecordGroups({headless::OpGroup::kDraw});
  // A handle of -1 was never loaded, so the call is logged with an empty path and no tile index.
  DrawPicture(5, 6, -1);
  const auto calls = headless::TakeCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(sim::CallToJson(calls[0]).dump(), R"(["DrawPicture",5,6,""])");
  headless::Reset();
}

}  // namespace
