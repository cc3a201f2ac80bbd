// The keyboard and controller buttons read through the event queue: held keys
// as they are, and a tap between two readings seen exactly once.
#include <cstdint>
#include <string>
#include <vector>

#include "sdl_fixture.h"

namespace {

// Queues a key event with no window ID; the ASSERT on SDL_PushEvent only leaves this helper, and
// gtest still records the failure.
void PushKey(SDL_Scancode code, bool down, bool repeat = false) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = code;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// One step between readings: the keys that go down (+) and up (-) in order,
// then the pump; then what one reading of the pad bits gives.
struct Step {
  // The sign says which way the key goes; each is pushed in this order before the step's single
  // pump.
  std::vector<int> keys;  // +scancode down, -scancode up
  // What ReadPadBits must give once the step's keys are pumped.
  std::uint32_t bits;
};

struct Case {
  const char* what;
  std::vector<Step> steps;
};

class SdlKeyboard : public sdltest::PlatformTest {};

TEST_F(SdlKeyboard, HeldKeysAndTapsBecomePadBits) {
  constexpr int kZ = SDL_SCANCODE_Z;
  constexpr int kLeft = SDL_SCANCODE_LEFT;
  constexpr int kRight = SDL_SCANCODE_RIGHT;
  const std::vector<Case> cases = {
      {"held for two readings, then let go", {{{kZ}, kPadZ}, {{}, kPadZ}, {{-kZ}, 0}, {{}, 0}}},
      {"a tap between two readings counts once", {{{kZ, -kZ}, kPadZ}, {{}, 0}}},
      {"tapped twice between readings still counts once", {{{kZ, -kZ, kZ, -kZ}, kPadZ}, {{}, 0}}},
      {"let go and pressed again stays held",
       {{{kZ}, kPadZ}, {{-kZ, kZ}, kPadZ}, {{}, kPadZ}, {{-kZ}, 0}}},
      {"a tap beside a held key", {{{kLeft}, kPadLeft}, {{kZ, -kZ}, kPadLeft | kPadZ}, {{}, kPadLeft}}},
      {"opposite keys both count", {{{kLeft, kRight}, kPadLeft | kPadRight}, {{-kLeft, -kRight}, 0}}},
      {"keypad 8 is up", {{{SDL_SCANCODE_KP_8, -SDL_SCANCODE_KP_8}, kPadUp}}},
      {"a key the game does not use", {{{SDL_SCANCODE_F5, -SDL_SCANCODE_F5}, 0}}},
  };
  // Cases run one after another on one platform, so a key a case leaves held, such as Left, is
  // still down in the next.
  for (const Case& c : cases) {
    int at = 0;
    for (const Step& step : c.steps) {
      // A negative entry is that scancode going up, a positive one going down.
      for (const int key : step.keys) PushKey(static_cast<SDL_Scancode>(key < 0 ? -key : key), key > 0);
      ASSERT_EQ(PumpMessages(), 0);
      // The reading's index is printed with the case so a failure points to its step.
      EXPECT_EQ(ReadPadBits(), step.bits) << c.what << ", reading " << at;
      ++at;
    }
  }
}

// Each key tapped on its own, and the bits it gives.
void ExpectKeys(const char* what, std::vector<std::pair<SDL_Scancode, std::uint32_t>> keys) {
  for (const auto& [key, bits] : keys) {
    PushKey(key, true);
    PushKey(key, false);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(ReadPadBits(), bits) << what << ": " << SDL_GetScancodeName(key);
  }
}

// Binding keys to a pad bit takes that bit away from the keys the game gave it.
TEST_F(SdlKeyboard, PlayersOwnKeysReplaceTheGamesOwn) {
  ExpectKeys("the game's own", {{SDL_SCANCODE_Z, kPadZ}, {SDL_SCANCODE_SPACE, kPadSpace}});
  const char* shot[] = {"space", "Return"};
  // Space and Return now give kPadZ; Z loses it, and "space" in lower case is accepted as
  // IsKeyName accepts "z".
  BindKeys(kPadZ, shot, 2);
  // "Spcae" is no key name, so only W and Keypad 8 give kPadUp, and the Up arrow no longer does.
  const char* up[] = {"W", "Spcae", "Keypad 8"};
  BindKeys(kPadUp, up, 3);
  // An empty list leaves kPadQ with no key at all, so Q gives 0.
  BindKeys(kPadQ, nullptr, 0);
  const char* spare[] = {"Z"};
  // kPadC is not a bindable bit: C keeps it, and Z, already taken from kPadZ, stays at 0.
  BindKeys(kPadC, spare, 1);  // not a bit a player binds
  // Space gives kPadZ | kPadSpace and W gives kPadUp | kPadW: a key keeps its own letter bit
  // beside the bit it was bound to.
  ExpectKeys("bound", {{SDL_SCANCODE_SPACE, kPadZ | kPadSpace},
                       {SDL_SCANCODE_RETURN, kPadZ},
                       {SDL_SCANCODE_Z, 0},
                       {SDL_SCANCODE_W, kPadUp | kPadW},
                       {SDL_SCANCODE_KP_8, kPadUp},
                       {SDL_SCANCODE_UP, 0},
                       {SDL_SCANCODE_Q, 0},
                       {SDL_SCANCODE_C, kPadC},
                       {SDL_SCANCODE_X, kPadX}});
}

// Plain TEST with no fixture, as name checks need no platform running.
TEST(SdlNames, KeysAndControllerInputsByTheirNames) {
  for (const char* name : {"Z", "z", "Space", "Left", "Keypad 8", "Keypad -", "Return", "Right Shift"}) {
    EXPECT_TRUE(IsKeyName(name)) << name;
  }
  for (const char* name : {"", "Spcae", "Keypad", "Z Z"}) EXPECT_FALSE(IsKeyName(name)) << name;
  for (const char* name : {"a", "start", "back", "dpup", "leftshoulder", "-leftx", "+lefty", "+rightx",
                           "lefttrigger", "+righttrigger"}) {
    EXPECT_TRUE(IsPadInputName(name)) << name;
  }
  // Axes need exactly one sign, triggers take only "+", and buttons take none.
  for (const char* name : {"", "A button", "leftx", "-lefttrigger", "--leftx", "+-leftx", "+a", "trigger"}) {
    EXPECT_FALSE(IsPadInputName(name)) << name;
  }
}

// A repeat arriving after the release leaves the key down, and does not count as a new tap.
TEST_F(SdlKeyboard, KeyRepeatIsNotANewTap) {
  PushKey(SDL_SCANCODE_X, true);
  ASSERT_EQ(PumpMessages(), 0);
  EXPECT_EQ(ReadPadBits(), kPadX);
  PushKey(SDL_SCANCODE_X, false);
  PushKey(SDL_SCANCODE_X, true, true);  // a stray repeat after the release
  ASSERT_EQ(PumpMessages(), 0);
  EXPECT_EQ(ReadPadBits(), kPadX) << "still down as the repeat says";
}

// Escape is read through IsKeyDown: a tap between readings gives 1 to the first read only, while a
// held key gives 1 on every read.
TEST_F(SdlKeyboard, EscapeTappedBetweenReadingsIsSeenOnce) {
  PushKey(SDL_SCANCODE_ESCAPE, true);
  PushKey(SDL_SCANCODE_ESCAPE, false);
  ASSERT_EQ(PumpMessages(), 0);
  EXPECT_EQ(IsKeyDown(kKeyEscape), 1);
  EXPECT_EQ(IsKeyDown(kKeyEscape), 0);

  PushKey(SDL_SCANCODE_ESCAPE, true);
  ASSERT_EQ(PumpMessages(), 0);
  EXPECT_EQ(IsKeyDown(kKeyEscape), 1);
  EXPECT_EQ(IsKeyDown(kKeyEscape), 1) << "held";
}

// Restarting the platform forgets Z, though it was never released.
TEST_F(SdlKeyboard, KeysHeldAcrossARestartAreForgotten) {
  PushKey(SDL_SCANCODE_Z, true);
  ASSERT_EQ(PumpMessages(), 0);
  ASSERT_EQ(ReadPadBits(), kPadZ);
  ShutdownPlatform();
  ASSERT_EQ(InitPlatform(), 0);
  EXPECT_EQ(ReadPadBits(), 0u);
}

}  // namespace
