// The whole game over the SDL backend: a quick tap of Z on the title, sent
// through the event queue while frames run, starts a game whatever its
// length.
#include <atomic>
#include <string>

#include "sdl_fixture.h"
#include "shell/run_frame.h"

namespace {

GameState state;
AssetTable assets;

void PushKey(SDL_Scancode code, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = code;
  SDL_PushEvent(&event);
}

// The key goes down when the first timer fires and up when the second does,
// from SDL's timer thread, whatever the frame loop is doing at the time.
Uint32 SDLCALL PressZ(Uint32, void*) {
  PushKey(SDL_SCANCODE_Z, true);
  return 0;
}
Uint32 SDLCALL ReleaseZ(Uint32, void* done) {
  PushKey(SDL_SCANCODE_Z, false);
  static_cast<std::atomic<bool>*>(done)->store(true);
  return 0;
}

class SdlTap : public sdltest::PlatformTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    SetDataFolder(CORVANET_SOURCE_DIR "/data");
    sdltest::PlatformTest::SetUp();
  }
  void TearDown() override {
    sdltest::PlatformTest::TearDown();
    SetDataFolder(nullptr);
  }
};

TEST_P(SdlTap, TapOfZOnTheTitleStartsAGame) {
  const int tapMs = GetParam();
  StartUp(state, assets, 1);
  ASSERT_EQ(PumpMessages(), 0);
  for (int frame = 0; frame < 5; ++frame) ASSERT_TRUE(RunFrame(state, assets));
  ASSERT_EQ(state.scene, Scene::kTitle);

  std::atomic<bool> released{false};
  const SDL_TimerID down = SDL_AddTimer(5, PressZ, nullptr);
  const SDL_TimerID up = SDL_AddTimer(static_cast<Uint32>(5 + tapMs), ReleaseZ, &released);
  ASSERT_NE(down, 0);
  ASSERT_NE(up, 0);
  // Frames until the key is up again and one more has sampled it.
  int frames = 0;
  while (!released.load() && frames < 120) {
    ASSERT_TRUE(RunFrame(state, assets));
    ++frames;
  }
  ASSERT_TRUE(released.load());
  ASSERT_TRUE(RunFrame(state, assets));
  ASSERT_TRUE(RunFrame(state, assets));
  EXPECT_EQ(state.scene, Scene::kPlay) << "a tap of " << tapMs << " ms";
}

// From far shorter than a frame to a few frames long.
INSTANTIATE_TEST_SUITE_P(, SdlTap, ::testing::Values(0, 1, 5, 10, 16, 40, 100),
                         [](const auto& tested) { return std::to_string(tested.param) + "ms"; });

}  // namespace
