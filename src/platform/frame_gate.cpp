/*
 * One process-wide output choice, kShown at start: drawing passes only on kShown, sound on
 * anything but kSkipped.
 */
#include "platform/frame_gate.h"

namespace platform_common {
namespace {
FrameOutput output = FrameOutput::kShown;
}  // namespace

void ChooseFrameOutput(FrameOutput chosen) { output = chosen; }
bool FramesDrawn() { return output == FrameOutput::kShown; }
bool FramesHeard() { return output != FrameOutput::kSkipped; }

}  // namespace platform_common
