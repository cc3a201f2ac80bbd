// Showing the back buffer on the page's canvas. Nothing here waits: a browser
// page must hand control back after every frame, so the pace comes from the
// page's animation-frame driver (src/web/main.cpp), not from PresentFrame.
#include "platform/platform.h"
#include "platform/web/web_internal.h"

extern "C" void corvanet_canvas_present(const std::uint32_t* pixels, int width, int height);

namespace web_backend {
namespace {
FrameOutput output = FrameOutput::Shown;
}  // namespace

bool FramesHeard() { return output != FrameOutput::Skipped; }

}  // namespace web_backend

void SetFrameOutput(FrameOutput chosen) { web_backend::output = chosen; }

void SelectBackBuffer() {}

void PresentFrame() {
  if (!web_backend::DrawingOn() || web_backend::output != FrameOutput::Shown) return;
  corvanet_canvas_present(web_backend::BackBufferPixels(), kScreenWidth,
                          kScreenHeight);
}
