// What the program uses to watch a replay, as the headless backend answers
// it: pad bits held in place of the scripted ones, and frames whose drawing
// (and sound) nobody would see or hear left out of the record of calls.
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless.h"
#include "platform/program.h"

namespace {

using headless::Op;

TEST(HeldPadBits, StandInForTheKeysUntilReleased) {
  headless::Reset();
  ScriptFrameInput(kPadLeft, false, false);
  EXPECT_EQ(ReadPadBits(), kPadLeft);
  HoldPadBits(kPadZ | kPadUp);
  EXPECT_EQ(ReadPadBits(), kPadZ | kPadUp);
  ScriptFrameInput(kPadRight, false, false);
  EXPECT_EQ(ReadPadBits(), kPadZ | kPadUp) << "held bits outlast a new scripted answer";
  ReleasePadBits();
  EXPECT_EQ(ReadPadBits(), kPadRight);
  headless::Reset();
}

TEST(FrameOutputs, LeaveOutWhatThePlayerWouldNeitherSeeNorHear) {
  const struct {
    FrameOutput output;
    std::vector<Op> recorded;
  } cases[] = {
      {FrameOutput::kShown,
       {Op::ClearBackBuffer, Op::FillBox, Op::PlayEffect, Op::PlayTune, Op::StopTune, Op::PresentFrame}},
      {FrameOutput::kUnseen, {Op::PlayEffect, Op::PlayTune, Op::StopTune}},
      {FrameOutput::kSkipped, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.output));
    headless::Reset();
    const SoundHandle chime = LoadEffectSound("./data/cursor33.wav", 3);
    headless::RecordGroups({headless::OpGroup::kDraw, headless::OpGroup::kSound});
    SetFrameOutput(c.output);
    ClearBackBuffer();
    FillBox(0, 0, 10, 10, MakeColour(1, 2, 3));
    PlayEffect(chime);
    PlayTune("./data/quil_town008.mid", TunePlay::kLoop);
    StopTune();
    PresentFrame();
    std::vector<Op> ops;
    for (const headless::Call& call : headless::TakeCalls()) ops.push_back(call.op);
    EXPECT_EQ(ops, c.recorded);
  }
  headless::Reset();
}

}  // namespace
