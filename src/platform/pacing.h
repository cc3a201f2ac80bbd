// The pacing rule behind PresentFrame, kept apart from any clock so that it can
// be tested with a clock the test drives.
//
// Frame n of a run is due at origin + n / 60 s. After showing a frame the loop
// waits until the next one is due. A frame that comes late keeps the schedule
// as long as it is less than one step behind (vsync on a display that is not
// 60 Hz lands a little after the deadline); a frame one whole step behind or
// more means the game stalled (a slow machine, a dragged window), and the
// schedule restarts from now instead of running extra frames to catch up.
#pragma once

#include <cstdint>

constexpr int kFramesPerSecond = 60;

struct FramePacer {
  std::uint64_t ticksPerSecond = 0;
  std::uint64_t origin = 0;  // when the current schedule began
  std::uint64_t nextFrame = 0;  // the schedule's number of the next frame to start
  bool started = false;
};

// A pacer for a clock that counts `ticksPerSecond` ticks per second.
FramePacer MakeFramePacer(std::uint64_t ticksPerSecond);

// Call right after a frame has been shown, with the clock's reading. Returns
// the ticks to wait before the next frame starts (0: start it at once).
std::uint64_t TicksToWait(FramePacer& pacer, std::uint64_t now);

// The same rule for a display that calls the game back on each of its
// refreshes and may not be kept waiting (a browser's animation frames): each
// callback asks how many steps are due. A step counts as due a quarter of a
// step early, since callbacks land on the display's refresh rather than on
// the schedule. A second step follows in the same callback only when the
// next one is already overdue (the desktop's one frame of catch-up); a whole
// step behind is a stall and restarts the schedule as above.
struct RefreshStepper {
  FramePacer pacer;
  std::uint64_t due = 0;  // when the next step is due; meaningless before the first
};

RefreshStepper MakeRefreshStepper(std::uint64_t ticksPerSecond);

// Call at each display callback with the clock's reading; returns 0, 1 or 2,
// the steps to run now, and counts them as run.
int StepsDue(RefreshStepper& stepper, std::uint64_t now);
