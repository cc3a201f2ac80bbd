#include "shell/sky.h"

#include "loot/captions.h"
#include "platform/platform.h"

namespace {

struct Sky {
  int red, green, blue;
  const PictureHandle* (*clouds)(const AssetTable&);  // upper tile, lower tile
};

constexpr Sky kSkies[] = {
    {128, 128, 255, [](const AssetTable& a) -> const PictureHandle* { return a.dayCloudSheet; }},
    {255, 160, 0, [](const AssetTable& a) -> const PictureHandle* { return a.eveningCloudSheet; }},
    {0, 24, 96, [](const AssetTable& a) -> const PictureHandle* { return a.nightCloudSheet; }},
};

const Sky& CurrentSky(const GameState& state) { return kSkies[state.skyIndex]; }

constexpr int kUpperRowY = 289;
constexpr int kLowerRowY = 385;
constexpr int kCloudWidth = 72;
constexpr int kBandWidth = kClouds * kCloudWidth;

// A transition lasts 120 frames; the fade is darkest at its middle.
constexpr int kTransitionFrames = 120;
constexpr int kFadeHalf = 60;

// A cloud `step` pixels further left. Once wholly off the left edge it rejoins
// the band at its right end, so the row keeps its 72-pixel spacing for ever.
int Scrolled(int x, int step) {
  x -= step;
  if (x < -kCloudWidth) x += kBandWidth;
  return x;
}

// Only the rises to evening and to night fade; the others just blink the
// caption.
bool FadeRuns(const GameState& state) {
  return state.stageFadeTimer > 0 && (state.stage == 2 || state.stage == 4);
}

// The transition's timer one frame on: 0 (none running) stays 0, and the
// transition ends after its last frame.
int NextFadeTimer(int timer) {
  if (timer <= 0) return timer;
  return timer == kTransitionFrames ? 0 : timer + 1;
}

int FadeOpacity(int timer) {
  if (timer <= kFadeHalf) return static_cast<int>((timer / 60.0) * 255.0);
  return static_cast<int>(255.0 - ((timer - kFadeHalf) / 60.0) * 255.0);
}

}  // namespace

void DrawSky(const GameState& state) {
  const Sky& sky = CurrentSky(state);
  FillBox(0, 0, kScreenWidth, kScreenHeight, MakeColour(sky.red, sky.green, sky.blue));
}

void DrawClouds(const GameState& state, const AssetTable& assets) {
  const PictureHandle* tiles = CurrentSky(state).clouds(assets);
  for (int i = 0; i < kClouds; ++i) {
    DrawPicture(state.cloudUpperX[i], kUpperRowY, tiles[0]);
    DrawPicture(state.cloudLowerX[i], kLowerRowY, tiles[1]);
  }
}

void ScrollClouds(GameState& state) {
  for (int i = 0; i < kClouds; ++i) {
    state.cloudUpperX[i] = Scrolled(state.cloudUpperX[i], 1);
    state.cloudLowerX[i] = Scrolled(state.cloudLowerX[i], 2);
  }
}

void DrawStageFade(const GameState& state) {
  if (!FadeRuns(state)) return;
  SetBlendAlpha(kBlendAlpha, FadeOpacity(state.stageFadeTimer));
  FillBox(0, 0, kScreenWidth, kScreenHeight, MakeColour(0, 0, 0));
  SetBlendAlpha(kBlendNone, 255);
}

void SwitchSky(GameState& state) {
  if (FadeRuns(state) && state.stageFadeTimer == kFadeHalf) {
    state.skyIndex = state.stage == 2 ? 1 : 2;
  }
}

void AdvanceStageFade(GameState& state) { state.stageFadeTimer = NextFadeTimer(state.stageFadeTimer); }

void DrawStageCaption(const GameState& state, const AssetTable& assets) {
  // Hidden on every third frame, counted as AdvanceStageFade leaves the timer.
  if (NextFadeTimer(state.stageFadeTimer) % 3 != 0) DrawCaption(assets, kStageCaption);
}

void RaiseStage(GameState& state, const AssetTable& assets) {
  // One rise per frame: a jump of several thousands catches up frame by frame.
  if (state.stage < state.progress / 1000) {
    state.stage += 1;
    state.stageFadeTimer = 1;
    PlayEffect(assets.stageRiseSound);
  }
}
