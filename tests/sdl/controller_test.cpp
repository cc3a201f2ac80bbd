// A game controller as pad bits, on one of SDL's virtual controllers, plugged
// in and out while the game runs.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "sdl_fixture.h"

namespace {

// Each test holds at most one virtual controller at a time, kept in device_ and joystick_ so that
// TearDown can free whatever is still plugged in.
class SdlController : public sdltest::PlatformTest {
 protected:
  void TearDown() override {
    if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
    // The joystick is closed before its device is detached. Unplug resets both fields, so nothing
    // is freed twice.
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    sdltest::PlatformTest::TearDown();
  }

  // Plugs in a virtual controller and lets the pump notice it.
  void PlugIn() {
    // SDL_zero clears every field of the description, so any field not set below is zero or null.
    SDL_VirtualJoystickDesc description;
    SDL_zero(description);
    description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // One axis and one button per controller axis and button makes the virtual indices the same as
    // SDL's controller enums, which Set relies on.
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
    // Every button is released first, so each call replaces the whole controller state and no
    // button is left over from the last case.
    for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
      SDL_JoystickSetVirtualButton(joystick_, button, 0);
    }
    for (const SDL_GameControllerButton button : buttons) {
      SDL_JoystickSetVirtualButton(joystick_, button, 1);
    }
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, x);
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, y);
    // The pump lets the platform take in the new state before the next ReadPadBits.
    EXPECT_EQ(PumpMessages(), 0);
  }

  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

// The stick cases put the dead zone's edge somewhere above 7000 and no higher than 20000. A d-pad
// direction overrides the stick on its own axis, but left and right together cancel out, leaving
// the stick's y of 30000 to give down.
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
  // The cases run one after another on the same controller. Set releases earlier buttons, and no
  // read is drained between cases, so a button a case releases does not carry over into the next
  // case's expected bits.
  for (const Case& c : cases) {
    Set(c.buttons, c.x, c.y);
    EXPECT_EQ(ReadPadBits(), c.bits) << c.what;
  }
}

// A press released before the read is still reported once. Bits gather presses between reads and
// clear when read, so the second read shows only what is held.
TEST_F(SdlController, ButtonTappedBetweenReadingsCountsOnce) {
  PlugIn();
  Set({SDL_CONTROLLER_BUTTON_A}, 0, 0);
  Set({}, 0, 0);
  EXPECT_EQ(ReadPadBits(), kPadZ);
  EXPECT_EQ(ReadPadBits(), 0u);

  // The d-pad left tap and the held stick right are both seen before the first read. Left wins it,
  // and only the next read shows the stick.
  Set({SDL_CONTROLLER_BUTTON_DPAD_LEFT}, 0, 0);
  Set({}, 30000, 0);
  EXPECT_EQ(ReadPadBits(), kPadLeft) << "the tapped d-pad wins over the stick";
  EXPECT_EQ(ReadPadBits(), kPadRight);
}

// Binding a bit replaces that bit's default inputs. A leading + or - takes one half of an axis,
// unknown names are skipped, and bits that are not bound keep their defaults: right still follows
// the left stick, and Back still gives kPadQ.
TEST_F(SdlController, PlayersOwnButtonsReplaceTheGamesOwn) {
  PlugIn();
  const char* shot[] = {"x", "+righttrigger"};
  BindPadInputs(kPadZ, shot, 2);
  const char* left[] = {"leftshoulder", "-rightx"};
  BindPadInputs(kPadLeft, left, 2);
  const char* pause[] = {"y", "nonsense"};
  BindPadInputs(kPadX, pause, 2);

  struct Case {
    const char* what;
    std::vector<SDL_GameControllerButton> buttons;
    Sint16 x, y;
    SDL_GameControllerAxis otherAxis;
    Sint16 other;
    std::uint32_t bits;
  };
  const std::vector<Case> cases = {
      {"X now fires", {SDL_CONTROLLER_BUTTON_X}, 0, 0, SDL_CONTROLLER_AXIS_RIGHTX, 0, kPadZ},
      {"A no longer does", {SDL_CONTROLLER_BUTTON_A}, 0, 0, SDL_CONTROLLER_AXIS_RIGHTX, 0, 0},
      {"the right trigger fires", {}, 0, 0, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000, kPadZ},
      {"the shoulder steers left", {SDL_CONTROLLER_BUTTON_LEFTSHOULDER}, 0, 0,
       SDL_CONTROLLER_AXIS_RIGHTX, 0, kPadLeft},
      {"so does the right stick", {}, 0, 0, SDL_CONTROLLER_AXIS_RIGHTX, -30000, kPadLeft},
      {"the D-pad no longer steers left", {SDL_CONTROLLER_BUTTON_DPAD_LEFT}, 0, 0,
       SDL_CONTROLLER_AXIS_RIGHTX, 0, 0},
      {"nor does the left stick", {}, -30000, 0, SDL_CONTROLLER_AXIS_RIGHTX, 0, 0},
      {"but it still steers right", {}, 30000, 0, SDL_CONTROLLER_AXIS_RIGHTX, 0, kPadRight},
      {"a bound button beats a stick the other way", {SDL_CONTROLLER_BUTTON_LEFTSHOULDER}, 30000, 0,
       SDL_CONTROLLER_AXIS_RIGHTX, 0, kPadLeft},
      {"Y pauses, its unknown partner is passed over", {SDL_CONTROLLER_BUTTON_Y}, 0, 0,
       SDL_CONTROLLER_AXIS_RIGHTX, 0, kPadX},
      {"B and Start no longer pause", {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_START}, 0, 0,
       SDL_CONTROLLER_AXIS_RIGHTX, 0, 0},
      {"Back still gives up", {SDL_CONTROLLER_BUTTON_BACK}, 0, 0, SDL_CONTROLLER_AXIS_RIGHTX, 0, kPadQ},
  };
  for (const Case& c : cases) {
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_RIGHTX, 0);
    // A virtual trigger's raw value rests at the bottom of the range.
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
    // otherAxis is set after the two resets, so a case can give either of those axes its own
    // value.
    SDL_JoystickSetVirtualAxis(joystick_, c.otherAxis, c.other);
    Set(c.buttons, c.x, c.y);
    // Without this read, a button the last case released would still show in the checked read.
    ReadPadBits();  // what was tapped in between
    EXPECT_EQ(ReadPadBits(), c.bits) << c.what;
  }
}

TEST_F(SdlController, MappingFileIsReadWhenControllersStart) {
  sdltest::TempDir dir;
  const std::string path = dir.File("gamecontrollerdb.txt");
  {
    std::ofstream file(path);
    file << "# a pad the system does not know\n"
            "03000000f00d0000beef000000000000,Player's Pad,a:b0,b:b1,x:b2,y:b3,platform:Linux,\n";
  }
  // The count is taken under the default mappings, before the restart that loads the file.
  const int known = SDL_GameControllerNumMappings();
  ShutdownPlatform();
  SetControllerMappingFile(path.c_str());
  // The mapping file is only read when the platform starts, so it must be set before InitPlatform.
  ASSERT_EQ(InitPlatform(), 0);
  EXPECT_EQ(SDL_GameControllerNumMappings(), known + 1);
  // SDL returns a string of its own allocation, freed below with SDL_free.
  char* mapping = SDL_GameControllerMappingForGUID(
      SDL_JoystickGetGUIDFromString("03000000f00d0000beef000000000000"));
  ASSERT_NE(mapping, nullptr);
  EXPECT_NE(std::string(mapping).find("Player's Pad"), std::string::npos);
  SDL_free(mapping);
}

TEST_F(SdlController, UnpluggedControllerStopsCountingAndANewOneIsTaken) {
  PlugIn();
  Set({SDL_CONTROLLER_BUTTON_A}, 0, 0);
  ASSERT_EQ(ReadPadBits(), kPadZ);

  Unplug();
  // After the unplug, the held A no longer counts, and the next PlugIn is taken as the new
  // controller.
  EXPECT_FALSE(sdl_backend::ControllerIsOpen());
  EXPECT_EQ(ReadPadBits(), 0u);

  PlugIn();
  EXPECT_TRUE(sdl_backend::ControllerIsOpen());
  Set({SDL_CONTROLLER_BUTTON_B}, 0, 0);
  EXPECT_EQ(ReadPadBits(), kPadX);
}

}  // namespace
