#include "typical_play.h"

#include "platform/headless/headless.h"
#include "platform/program.h"
#include "shell/run_frame.h"

namespace {

struct Hold {
  int frames;
  std::uint32_t bits;
};

constexpr std::uint32_t kZ = kPadZ;
// One round of 388 frames: a fan, a lance, the sweeping row, taps, and moves
// in every direction in between, some of them while charging.
constexpr Hold kRound[] = {
    {40, kZ},          {1, 0},                   {20, kPadUp},   {70, kZ | kPadDown},
    {1, 0},            {95, kZ},                 {1, 0},         {30, kPadLeft},
    {65, kZ | kPadUp}, {1, 0},                   {10, 0},        {12, kPadDown | kPadRight},
    {33, kZ},          {1, 0},                   {8, kPadUp | kPadLeft},
};

constexpr std::int64_t RoundLength() {
  std::int64_t total = 0;
  for (const Hold& hold : kRound) total += hold.frames;
  return total;
}

constexpr int kMidBand3 = 3500;
// Far more than the climb from 3000 takes; a script that stops gaining rank
// fails rather than running for ever.
constexpr std::int64_t kMostFramesToClimb = 60 * 60 * 10;

bool RunOneFrame(GameState& state, const AssetTable& assets, std::uint32_t bits) {
  ScriptFrameInput(bits, false, false);
  return RunFrame(state, assets);
}

}  // namespace

std::uint32_t ScriptedPadBits(std::int64_t frame) {
  std::int64_t at = frame % RoundLength();
  for (const Hold& hold : kRound) {
    if (at < hold.frames) return hold.bits;
    at -= hold.frames;
  }
  return 0;
}

std::int64_t PlayToMidBand3(GameState& state, const AssetTable& assets) {
  // Z with right held starts the game at rank 3000.
  if (!RunOneFrame(state, assets, kPadZ | kPadRight) || state.scene != Scene::kPlay) return -1;
  state.lives = kScriptedLives;
  std::int64_t frame = 0;
  while (state.progress < kMidBand3) {
    if (frame == kMostFramesToClimb || !PlayScript(state, assets, frame, 1)) return -1;
    ++frame;
  }
  // A fresh stock of lives, so the timed frames that follow stay in play.
  state.lives = kScriptedLives;
  return frame;
}

bool PlayScript(GameState& state, const AssetTable& assets, std::int64_t first, std::int64_t count) {
  for (std::int64_t frame = first; frame < first + count; ++frame) {
    if (!RunOneFrame(state, assets, ScriptedPadBits(frame))) return false;
    if (state.scene != Scene::kPlay) return false;
  }
  return true;
}
