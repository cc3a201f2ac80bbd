// A game controller as pad bits, on one of SDL's virtual controllers, plugged
// in and out while the game runs.
#include <cstdint>
#include <string>
#include <vector>

#include "sdl_fixture.h"

namespace {

class SdlController : public sdltest::PlatformTest {
 protected:
  void TearDown() override {
    if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    sdltest::PlatformTest::TearDown();
  }

  // Plugs in a virtual controller and lets the pump notice it.
  void PlugIn() {
    SDL_VirtualJoystickDesc description;
    SDL_zero(description);
    description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    description.naxes = SDL_CONTROLLER_AXIS_MAX;
    description.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    description.name = "test pad";
    device_ = SDL_JoystickAttachVirtualEx(&description);
    ASSERT_GE(device_, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(device_);
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    EXPECT_EQ(PumpMessages(), 0);
  }

  void Unplug() {
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    SDL_JoystickDetachVirtual(device_);
    device_ = -1;
    EXPECT_EQ(PumpMessages(), 0);
  }

  // Virtual buttons and axes are numbered as the controller's own.
  void Set(std::vector<SDL_GameControllerButton> buttons, Sint16 x, Sint16 y) {
    for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
      SDL_JoystickSetVirtualButton(joystick_, button, 0);
    }
    for (const SDL_GameControllerButton button : buttons) {
      SDL_JoystickSetVirtualButton(joystick_, button, 1);
    }
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, x);
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, y);
    EXPECT_EQ(PumpMessages(), 0);
  }

  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

TEST_F(SdlController, ButtonsAndDirectionsBecomePadBits) {
  PlugIn();
  ASSERT_TRUE(sdl_backend::ControllerIsOpen());

  struct Case {
    const char* what;
    std::vector<SDL_GameControllerButton> buttons;
    Sint16 x, y;
    std::uint32_t bits;
  };
  const std::vector<Case> cases = {
      {"at rest", {}, 0, 0, 0},
      {"stick inside the dead zone", {}, 7000, -7000, 0},
      {"stick left and down", {}, -20000, 20000, kPadLeft | kPadDown},
      {"stick right and up", {}, 32767, -32768, kPadRight | kPadUp},
      {"d-pad", {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_RIGHT}, 0, 0,
       kPadUp | kPadRight},
      {"d-pad wins over the stick", {SDL_CONTROLLER_BUTTON_DPAD_LEFT}, 30000, 0, kPadLeft},
      {"opposite d-pad buttons leave the stick to decide",
       {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT}, 0, 30000, kPadDown},
      {"A fires", {SDL_CONTROLLER_BUTTON_A}, 0, 0, kPadZ},
      {"B", {SDL_CONTROLLER_BUTTON_B}, 0, 0, kPadX},
      {"Start", {SDL_CONTROLLER_BUTTON_START}, 0, 0, kPadX},
      {"Back", {SDL_CONTROLLER_BUTTON_BACK}, 0, 0, kPadQ},
      {"unused buttons", {SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Set(c.buttons, c.x, c.y);
    EXPECT_EQ(ReadPadBits(), c.bits) << c.what;
  }
}

TEST_F(SdlController, ButtonTappedBetweenReadingsCountsOnce) {
  PlugIn();
  Set({SDL_CONTROLLER_BUTTON_A}, 0, 0);
  Set({}, 0, 0);
  EXPECT_EQ(ReadPadBits(), kPadZ);
  EXPECT_EQ(ReadPadBits(), 0u);

  Set({SDL_CONTROLLER_BUTTON_DPAD_LEFT}, 0, 0);
  Set({}, 30000, 0);
  EXPECT_EQ(ReadPadBits(), kPadLeft) << "the tapped d-pad wins over the stick";
  EXPECT_EQ(ReadPadBits(), kPadRight);
}

TEST_F(SdlController, UnpluggedControllerStopsCountingAndANewOneIsTaken) {
  PlugIn();
  Set({SDL_CONTROLLER_BUTTON_A}, 0, 0);
  ASSERT_EQ(ReadPadBits(), kPadZ);

  Unplug();
  EXPECT_FALSE(sdl_backend::ControllerIsOpen());
  EXPECT_EQ(ReadPadBits(), 0u);

  PlugIn();
  EXPECT_TRUE(sdl_backend::ControllerIsOpen());
  Set({SDL_CONTROLLER_BUTTON_B}, 0, 0);
  EXPECT_EQ(ReadPadBits(), kPadX);
}

}  // namespace
