// What the program around the game sets up and steers, outside the game's
// rules: the window, the data folder, what frames reach the player, input
// held or scripted, and the player's settings (sound levels, bindings).
// Every backend implements this header whole, as it does platform.h; the
// game's rules never include it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// ---- Window and lifetime --------------------------------------------------

// Asks for a normal window (true) rather than full screen; call before InitPlatform.
void SetWindowedMode(bool windowed);

// The window's starting size as a multiple 1..4 of the drawing area (1 until
// called), or the largest multiple that fits the display if that is smaller;
// call before InitPlatform. The player's setting: not recorded by a backend
// that records calls.
void SetWindowScale(int scale);

// The window's title bar text; call before InitPlatform. The text is copied.
void SetWindowCaption(const char* caption);

// Where files the game names as "./data/NAME" are read from: FOLDER/NAME from
// now on, for an installed game started away from its data. nullptr (the
// default) reads them as named. Calls and recorded paths keep the game's names.
void SetDataFolder(const char* folder);

// Opens the 640 x 480 drawing area and starts graphics, sound and input.
// Returns 0, or -1 when no usable window can be had; sound that cannot start
// leaves the game silent but is not a failure.
int InitPlatform();

// Releases everything InitPlatform took; called once, after the last frame.
void ShutdownPlatform();

// ---- What reaches the player ------------------------------------------------

// What the frames from now on reach the player with. Watching a replay runs
// some frames ahead faster than they can be seen.
enum class FrameOutput {
  kShown,    // drawn, presented, paced and heard: the default
  kUnseen,   // heard, but neither drawn nor presented, and not waited for
  kSkipped,  // neither drawn, presented, waited for nor heard
};
void SetFrameOutput(FrameOutput output);

// ---- Input taken from elsewhere ---------------------------------------------

// From now on ReadPadBits answers `bits` instead of the keyboard and the
// controller (or a script), until ReleasePadBits: how a replay steers the
// game, and how a recording knows for certain what the frame read.
void HoldPadBits(std::uint32_t bits);

// ReadPadBits answers as it did before HoldPadBits.
void ReleasePadBits();

// A frame's input from a script instead of the devices (simulator, page's scripted mode,
// tests): from now on ReadPadBits answers padBits, IsKeyDown(kKeyEscape) answers escapeDown,
// and PumpMessages reports the window closed once a call has passed closeWindow = true
// (a closed window stays closed). Until EndScriptedInput.
void ScriptFrameInput(std::uint32_t padBits, bool escapeDown, bool closeWindow);

// The devices are read again, as from the start.
void EndScriptedInput();

// ---- The player's settings --------------------------------------------------
// The program sets these from the player's settings file and command line;
// the game's rules never call them, and a backend that records calls records
// none of them.

// Levels 0..100 for the tunes and for the effects, 100 being the level the
// game plays at by itself and each level a share of it in amplitude (50 is
// about 6 dB below), and a mute over both. The settings file holds the same.
struct SoundLevels {
  int music = 100;
  int effects = 100;
  bool mute = false;
  bool operator==(const SoundLevels&) const = default;
};

// The levels from now on, whether before or after InitPlatform; a level
// outside 0..100 is taken as the nearer end. The player's sound keys in play
// change them too, where the backend has them.
void SetSoundLevels(const SoundLevels& levels);

// The levels as they are now: the last set, or as the player's keys left them.
SoundLevels GetSoundLevels();

// Whether some key is called `name` as the settings file names keys: by
// where it sits, whatever the layout prints on it ("Z", "Space", "Left",
// "Keypad 8"), in any case. A backend without a keyboard knows no names.
bool IsKeyName(const char* name);

// Whether some controller input is called `name` as the settings file names
// them: a button ("a", "start", "dpup"), half a stick ("-leftx", "+lefty") or
// a trigger ("lefttrigger"). A backend without controllers knows no names;
// the browser's knows those of its standard layout.
bool IsPadInputName(const char* name);

// From now on exactly the named keys set `bit`, one of kPadUp, kPadDown,
// kPadLeft, kPadRight, kPadZ, kPadX, kPadQ (other bits are not bound); names
// no key has are passed over. Until called, each bit has the keys listed
// beside it in platform.h.
void BindKeys(std::uint32_t bit, const char* const* names, int count);

// The same for the controller. Until called, the D-pad and the left stick
// steer, A is kPadZ, B and Start kPadX, Back kPadQ. Buttons bound to a
// direction win over sticks bound to it, so that a controller still never
// sets two opposite directions.
void BindPadInputs(std::uint32_t bit, const char* const* names, int count);

// A file of controller descriptions (one a line, in the format SDL's
// community list uses) read when the controllers start, so that a pad the
// system does not know can be played; nullptr for none. Call before InitPlatform.
// Where the system maps every controller itself (the browser) none is read.
void SetControllerMappingFile(const char* path);
