#include "platform/pacing.h"

FramePacer MakeFramePacer(std::uint64_t ticksPerSecond) {
  FramePacer pacer;
  pacer.ticksPerSecond = ticksPerSecond;
  return pacer;
}

namespace {

// Whole ticks from the schedule's origin to frame n; computed from n each time
// so that rounding never accumulates over a long session.
std::uint64_t TicksUntilFrame(const FramePacer& pacer, std::uint64_t n) {
  return n * pacer.ticksPerSecond / kFramesPerSecond;
}

}  // namespace

std::uint64_t TicksToWait(FramePacer& pacer, std::uint64_t now) {
  if (!pacer.started) {
    pacer.started = true;
    pacer.origin = now;
    pacer.nextFrame = 1;
  } else if (now >= pacer.origin + TicksUntilFrame(pacer, pacer.nextFrame + 1)) {
    // Stalled: the next frame is a whole step overdue. It starts now as the
    // first of a new schedule, and the frames after it follow at the normal
    // rate instead of rushing to make up for the lost time.
    pacer.origin = now;
    pacer.nextFrame = 0;
  }
  const std::uint64_t due = pacer.origin + TicksUntilFrame(pacer, pacer.nextFrame);
  ++pacer.nextFrame;
  return due > now ? due - now : 0;
}

RefreshStepper MakeRefreshStepper(std::uint64_t ticksPerSecond) {
  RefreshStepper stepper;
  stepper.pacer = MakeFramePacer(ticksPerSecond);
  return stepper;
}

int StepsDue(RefreshStepper& stepper, std::uint64_t now) {
  const std::uint64_t early = stepper.pacer.ticksPerSecond / kFramesPerSecond / 4;
  int steps = 0;
  while (steps < 2) {
    // Only the first step may start early; a second one runs only when the
    // schedule is already behind, as the desktop runs its next frame at once.
    const std::uint64_t slack = steps == 0 ? early : 0;
    if (stepper.pacer.started && now + slack < stepper.due) break;
    ++steps;
    stepper.due = now + TicksToWait(stepper.pacer, now);
  }
  return steps;
}
