// What SetFrameOutput lets through, kept once for every backend: each
// backend's SetFrameOutput forwards here, and its drawing, presenting and
// sound ask here.
#pragma once

#include "platform/program.h"

namespace platform_common {

void ChooseFrameOutput(FrameOutput output);
// Drawing, presenting and pacing: only kShown frames.
bool FramesDrawn();
// Starting and stopping effects and tunes: every frame but kSkipped ones.
// (Setting an effect's volume is no sound and always goes through.)
bool FramesHeard();

}  // namespace platform_common
