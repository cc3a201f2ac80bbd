// Showing the back buffer on the page's canvas. Nothing here waits: a browser
// page must hand control back after every frame, so the pace comes from the
// page's animation-frame driver (src/app/web/main.cpp), not from PresentFrame.
#include "platform/platform.h"
#include "platform/web/web_internal.h"

extern "C" void corvanet_canvas_present(const std::uint32_t* pixels, int width, int height);

namespace web_backend {
namespace {
FrameOutput output = FrameOutput::Shown;
}  // namespace

bool FramesHeard() { return output != FrameOutput::Skipped; }

}  // namespace web_backend

// Frames not shown draw nothing at all, so they run as fast as the logic goes;
// and a start while frames are skipped (the page's scripted mode) opens no
// sound, since nothing of that run is heard.
void SetFrameOutput(FrameOutput chosen) {
  web_backend::output = chosen;
  web_backend::SetDrawingOn(chosen == FrameOutput::Shown);
  web_backend::SetSoundOn(chosen != FrameOutput::Skipped);
}

void SelectBackBuffer() {}

void PresentFrame() {
  if (!web_backend::DrawingOn() || web_backend::output != FrameOutput::Shown) return;
  corvanet_canvas_present(web_backend::BackBufferPixels(), kScreenWidth,
                          kScreenHeight);
}
