// The pacing rule as the browser build uses it: a display calls back on each
// refresh (with a little jitter) and asks how many steps are due. The game
// must get 60 steps a second on common displays, evenly, and a stall (a
// hidden tab) must restart the schedule rather than bring a burst of steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/pacing.h"

namespace {

constexpr std::uint64_t kSecond = 1'000'000;  // the page's clock in microseconds
constexpr std::uint64_t kMillisecond = kSecond / 1000;

struct Refreshes {
  const char* name;
  double hz;
  std::uint64_t jitter = 0;   // callbacks land up to this late, varying
  std::uint64_t gapAt = 0;    // no callbacks from here...
  std::uint64_t gapFor = 0;   // ...for this long (a hidden tab)
};

struct Callback {
  std::uint64_t at;
  int steps;
};

std::vector<Callback> RunRefreshes(const Refreshes& display, int seconds) {
  RefreshStepper stepper = MakeRefreshStepper(kSecond);
  std::vector<Callback> callbacks;
  const double period = static_cast<double>(kSecond) / display.hz;
  std::uint64_t seed = 12345;  // a fixed pseudo-random jitter
  for (std::uint64_t n = 1;; ++n) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    auto at = static_cast<std::uint64_t>(static_cast<double>(n) * period) + 77 * kMillisecond;
    if (display.jitter != 0) at += (seed >> 33) % display.jitter;
    if (at >= static_cast<std::uint64_t>(seconds) * kSecond) break;
    if (display.gapFor != 0 && at >= display.gapAt && at < display.gapAt + display.gapFor) continue;
    callbacks.push_back({at, StepsDue(stepper, at)});
  }
  return callbacks;
}

int StepsBetween(const std::vector<Callback>& callbacks, std::uint64_t from, std::uint64_t to) {
  int steps = 0;
  for (const Callback& c : callbacks) steps += c.at >= from && c.at < to ? c.steps : 0;
  return steps;
}

TEST(RefreshPacing, SixtyStepsASecondOnCommonDisplays) {
  const struct {
    Refreshes display;
    int stepsIn10Seconds;
  } cases[] = {
      {{"60 Hz", 60.0}, 600},
      {{"60 Hz, callbacks up to 2 ms late", 60.0, 2 * kMillisecond}, 600},
      {{"120 Hz", 120.0}, 600},
      {{"120 Hz, callbacks up to 1 ms late", 120.0, 1 * kMillisecond}, 600},
      {{"144 Hz", 144.0}, 600},
      {{"144 Hz, callbacks up to 1 ms late", 144.0, 1 * kMillisecond}, 600},
      {{"165 Hz", 165.0}, 600},
      {{"240 Hz", 240.0}, 600},
  };
  for (const auto& c : cases) {
    const auto callbacks = RunRefreshes(c.display, 12);
    EXPECT_NEAR(StepsBetween(callbacks, 1 * kSecond, 11 * kSecond), c.stepsIn10Seconds, 1)
        << c.display.name;
  }
}

TEST(RefreshPacing, OneStepPerRefreshAtSixtyHertz) {
  // Every refresh shows a new step: none doubled, none skipped, even when
  // the callbacks wander by a couple of milliseconds.
  for (const std::uint64_t jitter : {std::uint64_t{0}, 2 * kMillisecond}) {
    const auto callbacks = RunRefreshes({"60 Hz", 60.0, jitter}, 10);
    for (std::size_t i = 1; i < callbacks.size(); ++i) {
      EXPECT_EQ(callbacks[i].steps, 1) << "callback " << i << " jitter " << jitter;
    }
  }
}

TEST(RefreshPacing, FasterDisplaysSpreadTheStepsEvenly) {
  // 120 Hz: a step on every other refresh. 144 Hz: never two steps at once,
  // and never more than two refreshes without one.
  const auto at120 = RunRefreshes({"120 Hz", 120.0}, 10);
  for (std::size_t i = 2; i < at120.size(); ++i) {
    EXPECT_EQ(at120[i].steps + at120[i - 1].steps, 1) << "callback " << i;
  }
  const auto at144 = RunRefreshes({"144 Hz", 144.0, 1 * kMillisecond}, 10);
  for (std::size_t i = 2; i < at144.size(); ++i) {
    EXPECT_LE(at144[i].steps, 1) << "callback " << i;
    EXPECT_GE(at144[i].steps + at144[i - 1].steps + (i >= 2 ? at144[i - 2].steps : 0), 1)
        << "callback " << i;
  }
}

TEST(RefreshPacing, ACallbackRunsAtMostOneStepOfCatchUp) {
  // 50 Hz refreshes come later than the steps are due; some callbacks run
  // two, none more.
  const auto callbacks = RunRefreshes({"50 Hz", 50.0}, 10);
  int doubles = 0;
  for (const Callback& c : callbacks) {
    EXPECT_LE(c.steps, 2);
    doubles += c.steps == 2 ? 1 : 0;
  }
  EXPECT_GT(doubles, 0);
}

TEST(RefreshPacing, AHiddenTabRestartsTheScheduleWithoutABurst) {
  const Refreshes hidden{"60 Hz, hidden for 3 s", 60.0, 0, 4 * kSecond, 3 * kSecond};
  const auto callbacks = RunRefreshes(hidden, 12);
  std::size_t back = 0;
  while (callbacks[back].at < 7 * kSecond) ++back;
  // The first callback after the gap runs the step that was due and at most
  // one more, as the desktop starts its next frame at once after a stall;
  // not the 180 it missed. The ones after it run one step each.
  EXPECT_LE(callbacks[back].steps, 2);
  for (std::size_t i = back + 1; i < callbacks.size(); ++i) EXPECT_EQ(callbacks[i].steps, 1) << i;
  EXPECT_NEAR(StepsBetween(callbacks, 8 * kSecond, 11 * kSecond), 180, 1);
  EXPECT_NEAR(StepsBetween(callbacks, 1 * kSecond, 11 * kSecond), 420, 2);
}

}  // namespace
