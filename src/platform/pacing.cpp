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
