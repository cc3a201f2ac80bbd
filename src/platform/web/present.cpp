// Showing the back buffer on the page's canvas. Nothing here waits: a browser
// page must hand control back after every frame, so the pace comes from the
// page's animation-frame driver (src/app/web/main.cpp), not from PresentFrame.
#include "platform/frame_gate.h"
#include "platform/program.h"
#include "platform/web/web_internal.h"

extern "C" void corvanet_canvas_present(const std::uint32_t* pixels, int width, int height);

void SetFrameOutput(FrameOutput chosen) { platform_common::ChooseFrameOutput(chosen); }

void SelectBackBuffer() {}

void PresentFrame() {
  web_backend::TakeSoundKeys();
  if (!platform_common::FramesDrawn()) return;
  corvanet_canvas_present(web_backend::WithIndicator(web_backend::BackBufferPixels()), kScreenWidth,
                          kScreenHeight);
}
