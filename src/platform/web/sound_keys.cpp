// The player's sound keys on the page, as on the desktop: M mutes and
// unmutes, - and = (keypad - and +) turn the effects down and up, [ and ]
// the music, in every scene without the game knowing; the indicator shows for
// a moment over the finished frame, on a copy, so the game's own picture is
// never touched. The keys arrive from the page's key handler (web_library.js).
#include <cstdint>
#include <cstring>

#include "platform/program.h"
#include "platform/sound_indicator.h"
#include "platform/web/web_internal.h"

extern "C" int corvanet_input_sound_key();

namespace web_backend {
namespace {

// The codes the page's key handler queues.
enum SoundKey { kNone = 0, kMute = 1, kEffectsDown = 2, kEffectsUp = 3, kMusicDown = 4, kMusicUp = 5 };

using namespace sound_indicator;

const Image* art = nullptr;
int framesLeft = 0;
bool musicShown = false;
std::uint32_t shown[kScreenWidth * kScreenHeight];

std::uint32_t Blend(std::uint32_t under, int red, int green, int blue, int alpha) {
  const int keep = 255 - alpha;
  const int r = red * alpha / 255 + static_cast<int>(under & 0xFF) * keep / 255;
  const int g = green * alpha / 255 + static_cast<int>((under >> 8) & 0xFF) * keep / 255;
  const int b = blue * alpha / 255 + static_cast<int>((under >> 16) & 0xFF) * keep / 255;
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16 |
         0xFF000000u;
}

void DrawTile(int tile, int x, int y) {
  if (art == nullptr || art->width < (tile + 1) * kTile || art->height < kTile) return;
  for (int row = 0; row < kTile * kScale; ++row) {
    for (int column = 0; column < kTile * kScale; ++column) {
      const std::uint32_t source = art->pixels[row / kScale * art->width + tile * kTile + column / kScale];
      if ((source >> 24) != 0) shown[(y + row) * kScreenWidth + x + column] = source;
    }
  }
}

void Apply(int key) {
  SoundLevels levels = GetSoundLevels();
  switch (key) {
    case kMute: levels.mute = !levels.mute; break;
    case kEffectsDown: levels.effects -= kStep; break;
    case kEffectsUp: levels.effects += kStep; break;
    case kMusicDown: levels.music -= kStep; break;
    case kMusicUp: levels.music += kStep; break;
    default: return;
  }
  musicShown = key == kMusicDown || key == kMusicUp;
  // Kept within 0..100 there.
  SetSoundLevels(levels);
  framesLeft = kIndicatorFrames;
}

}  // namespace

void LoadIndicator() {
  framesLeft = 0;
  art = LoadSheet("./data/indicator.bmp");
}

void TakeSoundKeys() {
  for (int key = corvanet_input_sound_key(); key != kNone; key = corvanet_input_sound_key()) Apply(key);
}

const std::uint32_t* WithIndicator(const std::uint32_t* frame) {
  if (framesLeft <= 0) return frame;
  --framesLeft;
  std::memcpy(shown, frame, sizeof shown);
  for (int y = kPanelY; y < kPanelY + kPanelHeight; ++y) {
    for (int x = kPanelX; x < kPanelX + kPanelWidth; ++x) {
      const bool edge = y == kPanelY || y == kPanelY + kPanelHeight - 1 || x == kPanelX || x == kPanelX + kPanelWidth - 1;
      std::uint32_t& pixel = shown[y * kScreenWidth + x];
      pixel = edge ? Blend(pixel, 16, 16, 24, 255) : Blend(pixel, 24, 24, 40, 208);
    }
  }
  const SoundLevels levels = GetSoundLevels();
  const int level = musicShown ? levels.music : levels.effects;
  const int x = kPanelX + 8;
  const int y = kPanelY + 8;
  DrawTile(musicShown ? kNoteTile : kSpeakerTile, x, y);
  if (levels.mute) DrawTile(kCrossTile, x, y);
  const int lit = levels.mute ? 0 : level / kStep;
  for (int step = 0; step < kSteps; ++step) DrawTile(step < lit ? kLitTile : kUnlitTile, x + 40 + step * kStepPitch, y);
  return shown;
}

}  // namespace web_backend
