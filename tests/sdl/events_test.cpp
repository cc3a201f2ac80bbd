// The message pump: closing, waiting in the background, and the full screen keys.
#include <atomic>
#include <ostream>
#include <string>

#include "sdl_fixture.h"

namespace {

using sdl_backend::Window;

// Builds a window event of the given kind addressed to the fixture's window by its ID and queues
// it, so the next PumpMessages call meets it as it would one sent by the system.
void PushWindowEvent(Uint8 which) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = SDL_GetWindowID(Window());
  event.window.event = which;
  SDL_PushEvent(&event);
}

// SDL_QUIT carries no window ID; it is the application-wide way a close can arrive, beside the
// window's own close event.
void PushQuit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

class SdlEvents : public sdltest::PlatformTest {};

// PumpMessages gives 0 while the game should keep running and non-zero once it should stop; an
// empty queue must give 0.
TEST_F(SdlEvents, QuietPumpKeepsRunning) {
  EXPECT_EQ(PumpMessages(), 0);
  // Focus arriving, or events of no interest, change nothing.
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  // A resize reaches the pump here but must not be taken for a close or a move to the background.
  PushWindowEvent(SDL_WINDOWEVENT_RESIZED);
  EXPECT_EQ(PumpMessages(), 0);
}

// One way of closing; the name is used both when printing the value and as the generated test's
// suffix.
struct Closing {
  const char* name;
  bool quitEvent;  // SDL_QUIT; otherwise the window's own close event
};
void PrintTo(const Closing& value, std::ostream* out) { *out << value.name; }


// Takes its setup from SdlEvents, so each closing case runs on a freshly started platform.
class SdlEventsClosing : public SdlEvents, public ::testing::WithParamInterface<Closing> {};

TEST_P(SdlEventsClosing, ClosedStaysClosed) {
  if (GetParam().quitEvent) {
    PushQuit();
  } else {
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  }
  // Nothing new is queued before the second call, so a non-zero result there shows the closed
  // state is kept rather than read again from an event.
  EXPECT_NE(PumpMessages(), 0);
  EXPECT_NE(PumpMessages(), 0);
}

// The generator turns each name into the test's suffix, so names must stay unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, SdlEventsClosing,
                         ::testing::Values(Closing{"Quit", true}, Closing{"WindowClose", false}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// What the sound looked like while the pump was waiting, seen from a timer
// that then ends the wait.
struct Probe {
  // Start at -1 so a timer that never fired fails the checks instead of passing on a default of 0
  // or 1; atomic because the callback writes them on SDL's timer thread while the test thread
  // reads them.
  std::atomic<int> pausedChannels{-1};
  std::atomic<int> musicPaused{-1};
  // Set before the timer is armed and only read by the callback, so it needs no atomic.
  bool wakeWithQuit = false;
};

// Runs on SDL's timer thread once the delay is up, while the pump is expected to be blocked: it
// records the sound state, then queues the event that ends the wait. Returning 0 cancels the
// timer, so it fires once.
Uint32 SDLCALL LookThenWake(Uint32, void* data) {
  auto* probe = static_cast<Probe*>(data);
  // Mix_Paused(-1) counts the mixer channels that are paused right now.
  probe->pausedChannels.store(Mix_Paused(-1));
  probe->musicPaused.store(sdl_backend::TunePaused() ? 1 : 0);
  if (probe->wakeWithQuit) {
    PushQuit();
  } else {
    // Regaining focus is the event that brings the window back and should resume sound.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  }
  return 0;
}

// One way of leaving for the background, and whether the wait ends in a return or a close.
struct Background {
  const char* name;
  Uint8 leaving;      // the event that sends the window to the background
  bool wakeWithQuit;  // closed while waiting, instead of brought back
};
void PrintTo(const Background& value, std::ostream* out) { *out << value.name; }


class SdlEventsBackground : public SdlEvents, public ::testing::WithParamInterface<Background> {};

TEST_P(SdlEventsBackground, WaitsWithSoundPausedUntilBroughtBack) {
  const Background& background = GetParam();
  sdltest::TempDir dir;
  const std::string effectPath = dir.File("hum.wav");
  // The effect must still be on a channel when the probe looks 300 ms in, or there is nothing to
  // find paused.
  sdltest::WriteWav(effectPath, 3.0);
  const std::string tunePath = dir.File("tune.mid");
  sdltest::WriteMidi(tunePath);
  const SoundHandle hum = LoadEffectSound(effectPath.c_str(), 3);
  ASSERT_GE(hum, 0);
  PlayEffect(hum);
  PlayTune(tunePath.c_str(), TunePlay::kLoop);
  // Without a tune already playing, musicPaused could not show that the pump paused it.
  ASSERT_TRUE(sdl_backend::TunePlaying());

  Probe probe;
  probe.wakeWithQuit = background.wakeWithQuit;
  // The 300 ms delay gives the pump time to start waiting; probe lives on this frame, so the timer
  // must not outlive the test.
  const SDL_TimerID timer = SDL_AddTimer(300, LookThenWake, &probe);
  ASSERT_NE(timer, 0);
  // Queued after the timer is armed, so whatever wait the pump enters is always ended by the
  // timer's event.
  PushWindowEvent(background.leaving);

  // Does not come back before the timer has looked and woken it.
  EXPECT_EQ(PumpMessages(), background.wakeWithQuit ? 1 : 0);
  // Covers a pump that came back before the timer fired, so the callback cannot run after probe
  // has gone out of scope.
  SDL_RemoveTimer(timer);
  // At least the hum's channel had to be paused at the moment the probe looked.
  EXPECT_GE(probe.pausedChannels.load(), 1) << "effects sound on in the background";
  EXPECT_EQ(probe.musicPaused.load(), 1) << "the tune plays on in the background";
  // After a quit there is nothing more to check; after coming back, effects and tune must both
  // play again and a further pump must keep running.
  if (!background.wakeWithQuit) {
    EXPECT_EQ(Mix_Paused(-1), 0);
    EXPECT_FALSE(sdl_backend::TunePaused());
    EXPECT_EQ(PumpMessages(), 0);
  }
}

// Two ways of leaving that end with focus regained, and one that ends with a quit while waiting,
// where the pump gives 1.
INSTANTIATE_TEST_SUITE_P(
    , SdlEventsBackground,
    ::testing::Values(Background{"FocusLost", SDL_WINDOWEVENT_FOCUS_LOST, false},
                      Background{"Minimised", SDL_WINDOWEVENT_MINIMIZED, false},
                      Background{"ClosedWhileAway", SDL_WINDOWEVENT_FOCUS_LOST, true}),
    [](const auto& tested) { return std::string(tested.param.name); });

// One key press with its modifiers and repeat flag, and whether it should switch between window
// and full screen.
struct Key {
  const char* name;
  SDL_Scancode code;
  Uint16 mod;
  Uint8 repeat;
  bool toggles;
};
void PrintTo(const Key& value, std::ostream* out) { *out << value.name; }


class SdlEventsFullScreen : public SdlEvents, public ::testing::WithParamInterface<Key> {};

TEST_P(SdlEventsFullScreen, KeysSwitchBetweenWindowAndFullScreen) {
  const Key& key = GetParam();
  // Queues a single key-down for the window, with the key symbol taken from the scancode as a real
  // press would carry it, then pumps once; a full-screen key must never stop the game.
  const auto pressAndPump = [&] {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(Window());
    event.key.state = SDL_PRESSED;
    event.key.repeat = key.repeat;
    event.key.keysym.scancode = key.code;
    event.key.keysym.sym = SDL_GetKeyFromScancode(key.code);
    event.key.keysym.mod = key.mod;
    SDL_PushEvent(&event);
    EXPECT_EQ(PumpMessages(), 0);
  };
  // Reads SDL's own window flags, so the test sees what actually happened to the window rather
  // than a value the game keeps.
  const auto fullScreen = [] { return (SDL_GetWindowFlags(Window()) & SDL_WINDOW_FULLSCREEN) != 0; };

  ASSERT_FALSE(fullScreen());
  pressAndPump();
  // A toggling key goes full screen on its first press; any other key leaves the window as it was.
  EXPECT_EQ(fullScreen(), key.toggles);
  // A second press takes a toggling key back to the window and leaves any other key windowed, so
  // every case must end with no full screen.
  pressAndPump();
  EXPECT_FALSE(fullScreen());
}

// F11 and Alt with either Enter toggle, from either Alt; plain Enter, Ctrl+Enter and an F11 that
// arrives as a key repeat do not.
INSTANTIATE_TEST_SUITE_P(
    , SdlEventsFullScreen,
    ::testing::Values(Key{"F11", SDL_SCANCODE_F11, KMOD_NONE, 0, true},
                      Key{"LeftAltEnter", SDL_SCANCODE_RETURN, KMOD_LALT, 0, true},
                      Key{"RightAltKeypadEnter", SDL_SCANCODE_KP_ENTER, KMOD_RALT, 0, true},
                      Key{"PlainEnter", SDL_SCANCODE_RETURN, KMOD_NONE, 0, false},
                      Key{"CtrlEnter", SDL_SCANCODE_RETURN, KMOD_LCTRL, 0, false},
                      Key{"HeldF11Repeating", SDL_SCANCODE_F11, KMOD_NONE, 1, false}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
