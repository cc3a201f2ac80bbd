// The player's sound keys through the event queue, and the indicator they
// put over the finished frame for a moment.
#include <string>
#include <vector>

#include "sdl_fixture.h"

namespace {

using sdltest::ReadPixel;
using sdltest::Rgb;

// A release follows each press, with the same scancode and repeat flag on both events.
void PushKey(SDL_Scancode code, bool repeat = false) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = code;
  SDL_PushEvent(&event);
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  SDL_PushEvent(&event);
}

class SdlSoundKeys : public sdltest::PlatformTest {
 protected:
  void SetUp() override {
    // The data folder is set before the platform opens and cleared only after it shuts down.
    SetDataFolder(CORVANET_SOURCE_DIR "/data");
    sdltest::PlatformTest::SetUp();
    // Pacing is off for the test and back on before the base TearDown.
    sdl_backend::SetPacing(false);
  }
  void TearDown() override {
    sdl_backend::SetPacing(true);
    sdltest::PlatformTest::TearDown();
    SetDataFolder(nullptr);
  }

  // A white frame, presented.
  static void PresentWhite() {
    // Opaque blending, so the white fill covers all of the last frame, the indicator included.
    SetBlendAlpha(kBlendNone, 255);
    FillBox(0, 0, kScreenWidth, kScreenHeight, MakeColour(255, 255, 255));
    PresentFrame();
  }
};

struct Press {
  SDL_Scancode key;
  bool repeat;
  // The levels expected once this press has been handled.
  SoundLevels after;
};

struct Case {
  const char* what;
  SoundLevels start;
  std::vector<Press> presses;
};

TEST_F(SdlSoundKeys, KeysChangeTheLevelsByTens) {
  // Levels move by 10 and stop at the ends. In the last case effects drop to 90 while muted, and
  // mute stays on.
  const std::vector<Case> cases = {
      {"M mutes and unmutes",
       {100, 100, false},
       {{SDL_SCANCODE_M, false, {100, 100, true}}, {SDL_SCANCODE_M, false, {100, 100, false}}}},
      {"a held M does not flicker", {100, 100, false},
       {{SDL_SCANCODE_M, false, {100, 100, true}}, {SDL_SCANCODE_M, true, {100, 100, true}}}},
      {"- and = for the effects, held or not",
       {100, 100, false},
       {{SDL_SCANCODE_MINUS, false, {100, 90, false}},
        {SDL_SCANCODE_MINUS, true, {100, 80, false}},
        {SDL_SCANCODE_KP_MINUS, false, {100, 70, false}},
        {SDL_SCANCODE_EQUALS, false, {100, 80, false}},
        {SDL_SCANCODE_KP_PLUS, false, {100, 90, false}}}},
      {"[ and ] for the music", {50, 100, false},
       {{SDL_SCANCODE_LEFTBRACKET, false, {40, 100, false}},
        {SDL_SCANCODE_RIGHTBRACKET, false, {50, 100, false}}}},
      {"the ends hold", {0, 100, false},
       {{SDL_SCANCODE_LEFTBRACKET, false, {0, 100, false}},
        {SDL_SCANCODE_EQUALS, false, {0, 100, false}}}},
      {"levels change while muted, and stay muted", {100, 100, true},
       {{SDL_SCANCODE_MINUS, false, {100, 90, true}}}},
  };
  for (const Case& c : cases) {
    // Each case sets its own start levels, so it never depends on the case before it.
    SetSoundLevels(c.start);
    for (const Press& press : c.presses) {
      PushKey(press.key, press.repeat);
      ASSERT_EQ(PumpMessages(), 0);
      const SoundLevels now = GetSoundLevels();
      EXPECT_EQ(now.music, press.after.music) << c.what << ", " << SDL_GetScancodeName(press.key);
      EXPECT_EQ(now.effects, press.after.effects) << c.what << ", " << SDL_GetScancodeName(press.key);
      EXPECT_EQ(now.mute, press.after.mute) << c.what << ", " << SDL_GetScancodeName(press.key);
      // The sound keys must not leak into the game's pad input.
      EXPECT_EQ(ReadPadBits(), 0u) << c.what << ": sound keys are no pad bits";
    }
  }
}

TEST_F(SdlSoundKeys, KeyTheGameIsGivenIsNoLongerASoundKey) {
  const char* shot[] = {"M"};
  // Once M is bound to kPadZ it reaches the game as a pad bit: it does not mute and does not show
  // the indicator.
  BindKeys(kPadZ, shot, 1);
  PushKey(SDL_SCANCODE_M);
  ASSERT_EQ(PumpMessages(), 0);
  EXPECT_FALSE(GetSoundLevels().mute);
  EXPECT_EQ(ReadPadBits(), kPadZ);
  EXPECT_FALSE(sdl_backend::IndicatorShown());
}

// The panel's inside, a lit and an unlit step of the bar at effects 50.
constexpr int kPanelX = 208, kPanelY = 16;
// The panel at (208, 16) is inset 8, the bar starts 40 further in, and steps are 17 apart, sampled
// 5 in and 12 down: step 4 gives (329, 36).
Rgb StepPixel(int step) { return ReadPixel(kPanelX + 8 + 40 + step * 17 + 5, kPanelY + 8 + 12); }

TEST_F(SdlSoundKeys, IndicatorShowsOverTheFrameForASecondAndAHalf) {
  PresentWhite();
  EXPECT_TRUE(sdltest::ColourNear(ReadPixel(kPanelX + 4, kPanelY + 4), sdltest::kWhite, 0));

  // Effects at 60 minus 10 leaves 50, so steps 0 to 4 are lit and step 5 is not.
  SetSoundLevels({100, 60, false});
  PushKey(SDL_SCANCODE_MINUS);
  ASSERT_EQ(PumpMessages(), 0);
  ASSERT_TRUE(sdl_backend::IndicatorShown());
  PresentWhite();
  const Rgb panel = ReadPixel(kPanelX + 4, kPanelY + 4);
  EXPECT_LT(panel.red, 100) << "a dark panel over the white frame";
  EXPECT_TRUE(sdltest::ColourNear(StepPixel(4), {96, 208, 240}, 8)) << "the fifth step lit";
  EXPECT_TRUE(sdltest::ColourNear(StepPixel(5), {72, 72, 96}, 8)) << "the sixth unlit";
  EXPECT_TRUE(sdltest::ColourNear(ReadPixel(kPanelX - 2, kPanelY + 4), sdltest::kWhite, 0))
      << "nothing outside the panel";

  // 90 frames in all.
  for (int frame = 1; frame < 90; ++frame) PresentWhite();
  EXPECT_LT(ReadPixel(kPanelX + 4, kPanelY + 4).red, 100) << "still up in the 90th frame";
  EXPECT_FALSE(sdl_backend::IndicatorShown());
  PresentWhite();
  EXPECT_TRUE(sdltest::ColourNear(ReadPixel(kPanelX + 4, kPanelY + 4), sdltest::kWhite, 0));
}

TEST_F(SdlSoundKeys, MutedIndicatorLightsNoStepAndCrossesTheSpeaker) {
  // Mute from the levels TearDown puts back; the bar shows no lit step even at effects 100.
  PushKey(SDL_SCANCODE_M);
  ASSERT_EQ(PumpMessages(), 0);
  PresentWhite();
  for (int step = 0; step < 10; ++step) {
    EXPECT_TRUE(sdltest::ColourNear(StepPixel(step), {72, 72, 96}, 8)) << "step " << step;
  }
  // The cross's red, in the lower right of the speaker.
  EXPECT_TRUE(sdltest::ColourNear(ReadPixel(kPanelX + 8 + 2 * 7 + 1, kPanelY + 8 + 2 * 7 + 1),
                                  {255, 96, 112}, 8));
}

}  // namespace
