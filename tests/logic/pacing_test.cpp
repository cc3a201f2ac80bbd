// The pacing rule against a simulated display and clock: the game must
// advance 60 frames per second whatever the display does, and a stall must not
// be followed by a rush of frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/pacing.h"

namespace {

constexpr std::uint64_t kSecond = 1'000'000'000;  // the clock counts nanoseconds
constexpr std::uint64_t kMillisecond = kSecond / 1000;

struct Display {
  const char* name;
  double refreshHz;             // 0: presenting does not wait for the display
  std::uint64_t work;           // time the game spends on one frame
  std::uint64_t stallAt = 0;    // one frame starting after this time...
  std::uint64_t stallFor = 0;   // ...takes this much longer
};

// Runs the loop for `seconds` of simulated time; returns when each frame started.
std::vector<std::uint64_t> RunLoop(const Display& display, int seconds) {
  FramePacer pacer = MakeFramePacer(kSecond);
  std::vector<std::uint64_t> starts;
  std::uint64_t now = 123 * kMillisecond;  // the clock never starts at zero
  bool stalled = false;
  while (now < static_cast<std::uint64_t>(seconds) * kSecond) {
    starts.push_back(now);
    now += display.work;
    if (display.stallFor != 0 && !stalled && now >= display.stallAt) {
      now += display.stallFor;
      stalled = true;
    }
    if (display.refreshHz > 0) {
      // Present waits for the next vertical blank.
      const double period = static_cast<double>(kSecond) / display.refreshHz;
      const auto blanks = static_cast<std::uint64_t>(static_cast<double>(now) / period) + 1;
      now = static_cast<std::uint64_t>(static_cast<double>(blanks) * period);
    }
    now += TicksToWait(pacer, now);
  }
  return starts;
}

int FramesBetween(const std::vector<std::uint64_t>& starts, std::uint64_t from, std::uint64_t to) {
  int n = 0;
  for (std::uint64_t t : starts) n += t >= from && t < to ? 1 : 0;
  return n;
}

TEST(FramePacing, SixtyFramesPerSecondOnEveryDisplay) {
  const struct {
    Display display;
    int framesIn10Seconds;
    int tolerance;
  } cases[] = {
      {{"60 Hz", 60.0, 2 * kMillisecond}, 600, 1},
      {{"59.94 Hz, a little slow", 59.94, 2 * kMillisecond}, 599, 1},
      {{"75 Hz", 75.0, 2 * kMillisecond}, 600, 1},
      {{"120 Hz", 120.0, 2 * kMillisecond}, 600, 1},
      {{"144 Hz", 144.0, 2 * kMillisecond}, 600, 1},
      {{"no vsync", 0.0, 2 * kMillisecond}, 600, 1},
      {{"no vsync, frames take no time", 0.0, 0}, 600, 1},
      // A machine too slow for 60 runs as fast as it can, never slower.
      {{"20 ms of work a frame", 0.0, 20 * kMillisecond}, 500, 1},
  };
  for (const auto& c : cases) {
    const auto starts = RunLoop(c.display, 12);
    const int frames = FramesBetween(starts, 1 * kSecond, 11 * kSecond);
    EXPECT_NEAR(frames, c.framesIn10Seconds, c.tolerance) << c.display.name;
  }
}

TEST(FramePacing, NoFrameStartsEarlierThanItsStepWithoutVsync) {
  const auto starts = RunLoop({"no vsync", 0.0, 3 * kMillisecond}, 5);
  for (std::size_t i = 2; i < starts.size(); ++i) {
    // A frame may start up to a tick early from integer division, never more.
    EXPECT_GE(starts[i] - starts[i - 1], kSecond / 60 - 1) << "frame " << i;
  }
}

TEST(FramePacing, AStallLosesTimeInsteadOfCatchingUp) {
  const Display stall{"one second stall", 0.0, 2 * kMillisecond, 5 * kSecond, 1 * kSecond};
  const auto starts = RunLoop(stall, 12);

  // The second that the stall swallowed is lost: about 540 frames in 10 s.
  EXPECT_NEAR(FramesBetween(starts, 1 * kSecond, 11 * kSecond), 541, 2);

  // After the stall the frames follow at the normal rate at once: no burst.
  std::size_t after = 0;
  while (starts[after] < 6 * kSecond) ++after;
  for (std::size_t i = after + 1; i < starts.size(); ++i) {
    EXPECT_GE(starts[i] - starts[i - 1], kSecond / 60 - 1) << "frame " << i;
  }
  EXPECT_NEAR(FramesBetween(starts, 7 * kSecond, 11 * kSecond), 240, 1);
}

TEST(FramePacing, AStallOnAVsyncedDisplayRecoversTheRate) {
  const Display stall{"144 Hz with a stall", 144.0, 2 * kMillisecond, 3 * kSecond,
                      400 * kMillisecond};
  const auto starts = RunLoop(stall, 12);
  EXPECT_NEAR(FramesBetween(starts, 5 * kSecond, 11 * kSecond), 360, 1);
}

}  // namespace
