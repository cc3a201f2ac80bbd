// Drawing into the back buffer: pictures, boxes and circles, under the current
// blend and tint. The pixels are worked out here rather than by the canvas so
// that the picture is the desktop's own: the same integer blend the SDL
// software renderer does, the same one-pixel circle, no smoothing anywhere.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "platform/circle.h"
#include "platform/colour.h"
#include "platform/frame_gate.h"
#include "platform/platform.h"
#include "platform/web/web_internal.h"

namespace web_backend {
namespace {

std::uint32_t backBuffer[kScreenWidth * kScreenHeight];

bool blending = false;
int opacity = 255;
int tintRed = 255;
int tintGreen = 255;
int tintBlue = 255;

constexpr std::uint32_t kOpaque = 0xFF000000u;

int Clamp255(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }
int CurrentAlpha() { return blending ? opacity : 255; }
// Off for frames SetFrameOutput keeps unseen or skips (the scripted mode's).
bool Drawing() { return platform_common::FramesDrawn(); }

std::uint32_t Pack(int red, int green, int blue) {
  return static_cast<std::uint32_t>(red) | static_cast<std::uint32_t>(green) << 8 |
         static_cast<std::uint32_t>(blue) << 16 | kOpaque;
}

// "Over" with straight alpha, each product truncated, as SDL's blitters and
// blended fills compute it: d = s * a / 255 + d * (255 - a) / 255.
std::uint32_t Over(std::uint32_t under, int red, int green, int blue, int alpha) {
  if (alpha >= 255) return Pack(red, green, blue);
  const int keep = 255 - alpha;
  const int r = red * alpha / 255 + static_cast<int>(under & 0xFF) * keep / 255;
  const int g = green * alpha / 255 + static_cast<int>((under >> 8) & 0xFF) * keep / 255;
  const int b = blue * alpha / 255 + static_cast<int>((under >> 16) & 0xFF) * keep / 255;
  return Pack(r, g, b);
}

// One source pixel of a picture laid on the back buffer: tint, then the
// picture's own alpha (the key) scaled by the opacity, then over.
void PutPicturePixel(int x, int y, std::uint32_t source) {
  const int keyAlpha = static_cast<int>(source >> 24);
  if (keyAlpha == 0) return;
  const int alpha = keyAlpha * CurrentAlpha() / 255;
  if (alpha == 0) return;
  const int red = static_cast<int>(source & 0xFF) * tintRed / 255;
  const int green = static_cast<int>((source >> 8) & 0xFF) * tintGreen / 255;
  const int blue = static_cast<int>((source >> 16) & 0xFF) * tintBlue / 255;
  std::uint32_t& target = backBuffer[y * kScreenWidth + x];
  target = Over(target, red, green, blue, alpha);
}

// A shape's pixel: the colour as it is when opaque, laid over when blending.
void PutShapePixel(int x, int y, const ColourParts& colour) {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return;
  std::uint32_t& target = backBuffer[y * kScreenWidth + x];
  const int red = Clamp255(colour.red);
  const int green = Clamp255(colour.green);
  const int blue = Clamp255(colour.blue);
  target = blending ? Over(target, red, green, blue, opacity) : Pack(red, green, blue);
}

std::uint32_t SourcePixel(const Picture& picture, int x, int y) {
  return picture.image->pixels[(picture.y + y) * picture.image->width + picture.x + x];
}

// The points of one step of the circle in all eight octants. Where octants
// meet (on the axes and the diagonals) a point would come twice, and a
// see-through circle would show it darker, so those come once.
void PutOctantPoints(int cx, int cy, int a, int b, const ColourParts& colour) {
  if (a == 0) {
    PutShapePixel(cx, cy + b, colour);
    PutShapePixel(cx, cy - b, colour);
    PutShapePixel(cx + b, cy, colour);
    PutShapePixel(cx - b, cy, colour);
    return;
  }
  PutShapePixel(cx + a, cy + b, colour);
  PutShapePixel(cx - a, cy + b, colour);
  PutShapePixel(cx + a, cy - b, colour);
  PutShapePixel(cx - a, cy - b, colour);
  if (a == b) return;
  PutShapePixel(cx + b, cy + a, colour);
  PutShapePixel(cx - b, cy + a, colour);
  PutShapePixel(cx + b, cy - a, colour);
  PutShapePixel(cx - b, cy - a, colour);
}

}  // namespace

std::uint32_t* BackBufferPixels() { return backBuffer; }

void ResetDrawing() {
  SetBlendAlpha(kBlendNone, 255);
  SetTint(255, 255, 255);
}


}  // namespace web_backend

using namespace web_backend;

void ClearBackBuffer() {
  if (!Drawing()) return;
  for (std::uint32_t& pixel : backBuffer) pixel = kOpaque;
}

void DrawPicture(int x, int y, PictureHandle handle) {
  const Picture* picture = FindPicture(handle);
  if (picture == nullptr || !Drawing()) return;
  const int left = x < 0 ? -x : 0;
  const int top = y < 0 ? -y : 0;
  const int right = x + picture->width > kScreenWidth ? kScreenWidth - x : picture->width;
  const int bottom = y + picture->height > kScreenHeight ? kScreenHeight - y : picture->height;
  for (int row = top; row < bottom; ++row) {
    for (int column = left; column < right; ++column) {
      PutPicturePixel(x + column, y + row, SourcePixel(*picture, column, row));
    }
  }
}

void DrawPictureRotated(int x, int y, double angle, PictureHandle handle) {
  const Picture* picture = FindPicture(handle);
  if (picture == nullptr || !Drawing()) return;
  const int width = picture->width;
  const int height = picture->height;
  // The desktop's SDL renderer turns about the middle of a target box whose
  // corner is (x - width / 2, y - height / 2). On its software renderer (the
  // reference) the turn is worked out as below: the box the turned corners
  // span, then each pixel of it looks back to the picture pixel under its
  // centre in 16.16 fixed point, nearest neighbour. Following the same steps
  // lands every pixel where the desktop puts it.
  const int boxX = x - width / 2;
  const int boxY = y - height / 2;
  const double centreX = static_cast<float>(width) / 2.0f;
  const double centreY = static_cast<float>(height) / 2.0f;
  const double degrees = angle * (180.0 / std::numbers::pi);
  const double radians = degrees * (std::numbers::pi / 180.0);
  const double sine = std::sin(radians);
  const double cosine = std::cos(radians);

  // The turned picture's bounding box, from its corner pixels' centres.
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (const double cornerX : {0.5, width - 0.5}) {
    for (const double cornerY : {0.5, height - 0.5}) {
      const double dx = cornerX - centreX;
      const double dy = cornerY - centreY;
      const double turnedX = cosine * dx - sine * dy + centreX;
      const double turnedY = sine * dx + cosine * dy + centreY;
      minX = std::min(minX, turnedX);
      maxX = std::max(maxX, turnedX);
      minY = std::min(minY, turnedY);
      maxY = std::max(maxY, turnedY);
    }
  }
  const int left = static_cast<int>(std::floor(minX));
  const int top = static_cast<int>(std::floor(minY));
  int boxWidth = static_cast<int>(std::ceil(maxX)) - left;
  int boxHeight = static_cast<int>(std::ceil(maxY)) - top;

  const double quarters = degrees / 90;
  if (static_cast<int>(quarters) == quarters) {
    // Whole quarter turns are exact moves of pixels.
    const int turn = ((static_cast<int>(quarters) % 4) + 4) % 4;
    boxWidth = turn % 2 == 0 ? width : height;
    boxHeight = turn % 2 == 0 ? height : width;
    for (int row = 0; row < boxHeight; ++row) {
      for (int column = 0; column < boxWidth; ++column) {
        const int px = boxX + left + column;
        const int py = boxY + top + row;
        if (px < 0 || py < 0 || px >= kScreenWidth || py >= kScreenHeight) continue;
        int sx = column, sy = row;
        if (turn == 1) {
          sx = row;
          sy = height - 1 - column;
        } else if (turn == 2) {
          sx = width - 1 - column;
          sy = height - 1 - row;
        } else if (turn == 3) {
          sx = width - 1 - row;
          sy = column;
        }
        PutPicturePixel(px, py, SourcePixel(*picture, sx, sy));
      }
    }
    return;
  }

  // Looking back from the screen turns the other way.
  const int stepSine = static_cast<int>(-sine * 65536.0);
  const int stepCosine = static_cast<int>(cosine * 65536.0);
  const int fixedCentreX = static_cast<int>(centreX * 65536.0);
  const int fixedCentreY = static_cast<int>(centreY * 65536.0);
  constexpr int kHalf = 1 << 15;
  for (int row = 0; row < boxHeight; ++row) {
    const double fromX = left + 0.5 - centreX;
    const double fromY = top + row + 0.5 - centreY;
    int sourceX = static_cast<int>((stepCosine * fromX - stepSine * fromY) + fixedCentreX - kHalf);
    int sourceY = static_cast<int>((stepSine * fromX + stepCosine * fromY) + fixedCentreY - kHalf);
    for (int column = 0; column < boxWidth; ++column) {
      const int sx = sourceX >> 16;
      const int sy = sourceY >> 16;
      sourceX += stepCosine;
      sourceY += stepSine;
      if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
      const int px = boxX + left + column;
      const int py = boxY + top + row;
      if (px < 0 || py < 0 || px >= kScreenWidth || py >= kScreenHeight) continue;
      PutPicturePixel(px, py, SourcePixel(*picture, sx, sy));
    }
  }
}

void FillBox(int x1, int y1, int x2, int y2, Colour colour) {
  if (!Drawing() || x2 <= x1 || y2 <= y1) return;
  const ColourParts parts = SplitColour(colour);
  const int left = x1 < 0 ? 0 : x1;
  const int top = y1 < 0 ? 0 : y1;
  const int right = x2 > kScreenWidth ? kScreenWidth : x2;
  const int bottom = y2 > kScreenHeight ? kScreenHeight : y2;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) PutShapePixel(x, y, parts);
  }
}

void FillDisc(int x, int y, int radius, Colour colour) {
  if (!Drawing() || radius < 0) return;
  const ColourParts parts = SplitColour(colour);
  if (radius == 0) {
    PutShapePixel(x, y, parts);
    return;
  }
  WalkCircleOctant(radius, [&](int a, int b) { PutOctantPoints(x, y, a, b, parts); });
}

void SetBlendAlpha(int mode, int alpha) {
  blending = mode == kBlendAlpha;
  opacity = Clamp255(alpha);
}

void SetTint(int red, int green, int blue) {
  tintRed = Clamp255(red);
  tintGreen = Clamp255(green);
  tintBlue = Clamp255(blue);
}
