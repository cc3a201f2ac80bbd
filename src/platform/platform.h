// The system layer: every call the game makes to the outside world.
//
// Three backends implement this header, chosen at link time: the SDL2 one the
// player runs (src/platform/sdl/), a headless one that loads nothing and
// records every call (src/platform/headless/) for the simulator and tests,
// and the browser one of the web build (src/platform/web/).
// Nothing above this header knows which one it runs on.
//
// Conventions every backend keeps:
// - Failures are silent. A file that cannot be read yields a handle that
//   draws or plays nothing; no operation ever prints, throws or aborts.
// - Coordinates are pixels of a fixed kScreenWidth x kScreenHeight drawing
//   area, x right, y down.
// - Angles are radians; positive turns from +x towards +y (clockwise on screen).
// - Nothing here reads the wall clock on the game's behalf except PresentFrame,
//   and only to pace; the game's time is its frame count.
#pragma once

#include <cstdint>

// The drawing area every backend provides, whatever the window's size.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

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

// Handles pending window messages. Returns non-zero once the window has been
// closed. While the window is in the background it keeps handling messages and
// does not return, so the game stands still and resumes where it stopped.
int PumpMessages();

// ---- Input ----------------------------------------------------------------

// The keys read outside the pad bits: Escape by the game, Tab by the program
// while a replay is watched.
constexpr int kKeyEscape = 1;
constexpr int kKeyTab = 15;

// 1 while the key with this scan code is down, or if it went down at any time
// since the previous call, else 0. Only the keys above are known.
int IsKeyDown(int scanCode);

// The pad bits of the keyboard together with the first game controller: each
// key or button down at the moment of the call, or pressed at any time since
// the previous call, so a tap between two calls is seen once. Each keyboard
// key sets its own bit, so opposite directions can both be set; a controller
// never sets both.
constexpr std::uint32_t kPadDown = 0x1;     // Down arrow, keypad 2
constexpr std::uint32_t kPadLeft = 0x2;     // Left arrow, keypad 4
constexpr std::uint32_t kPadRight = 0x4;    // Right arrow, keypad 6
constexpr std::uint32_t kPadUp = 0x8;       // Up arrow, keypad 8
constexpr std::uint32_t kPadZ = 0x10;       // Z
constexpr std::uint32_t kPadX = 0x20;       // X
constexpr std::uint32_t kPadC = 0x40;       // C
constexpr std::uint32_t kPadA = 0x80;       // A
constexpr std::uint32_t kPadS = 0x100;      // S
constexpr std::uint32_t kPadD = 0x200;      // D
constexpr std::uint32_t kPadQ = 0x400;      // Q
constexpr std::uint32_t kPadW = 0x800;      // W
constexpr std::uint32_t kPadEscape = 0x1000;  // Escape
constexpr std::uint32_t kPadSpace = 0x2000;   // Space
std::uint32_t ReadPadBits();

// From now on ReadPadBits answers `bits` instead of the keyboard and the
// controller, until ReleasePadBits: how a replay steers the game, and how a
// recording knows for certain what the frame read.
void HoldPadBits(std::uint32_t bits);

// ReadPadBits reads the keyboard and the controller again, as it does from the start.
void ReleasePadBits();

// A frame's input from a script instead of the devices (simulator, page's scripted mode,
// tests): from now on ReadPadBits answers padBits, IsKeyDown(kKeyEscape) answers escapeDown,
// and PumpMessages reports the window closed once a call has passed closeWindow = true
// (a closed window stays closed). Until EndScriptedInput.
void ScriptFrameInput(std::uint32_t padBits, bool escapeDown, bool closeWindow);
// The devices are read again, as from the start.
void EndScriptedInput();

// ---- Random numbers (shared by every backend) -------------------------------

// Seeds the one generator. The game never seeds itself: the entry point passes
// the calendar time, the simulator and tests pass their own seed.
void SeedRandom(std::uint32_t seed);

// A uniform integer 0..n inclusive for n >= 0: MT19937's next output r mapped
// to (r * (n + 1)) >> 32. Identical sequences on every backend and machine.
int RandomUpTo(int n);

// ---- Pictures ---------------------------------------------------------------

// A handle below 0 draws nothing; every drawing call accepts one silently.
using PictureHandle = int;

// Loads a BMP; pure black (0, 0, 0) becomes transparent. -1 if unreadable.
// Unreadable too, before anything is allocated for its pixels: a file over
// 16 MiB, a side over 4096 pixels or more than 4 Mi pixels in all, rows that
// the file does not hold, or when run-length coded, over 128 pixels a byte.
PictureHandle LoadPicture(const char* path);

// Loads a BMP and cuts it into tiles numbered row by row from the top-left,
// writing `tileCount` handles to `handles`. The file must be at least
// columns x tileWidth wide and rows x tileHeight high. Returns 0, or -1 with
// every handle one that draws nothing.
int LoadPictureGrid(const char* path, int tileCount, int columns, int rows,
                    int tileWidth, int tileHeight, PictureHandle* handles);

// ---- Drawing (all into the back buffer) ---------------------------------------

// A colour value for FillBox and FillDisc; only MakeColour makes one.
using Colour = std::uint32_t;
Colour MakeColour(int red, int green, int blue);

// From now on drawing goes to a hidden back buffer that PresentFrame shows.
void SelectBackBuffer();

// The whole back buffer becomes black.
void ClearBackBuffer();

// Shows the back buffer, then waits so that the game advances exactly 60
// frames per second whatever the display's refresh rate. After a stall it
// starts counting again rather than running extra frames to catch up. In a
// browser nothing may wait: it returns at once, and the page's driver runs
// each frame when the same rule says it is due.
void PresentFrame();

// What the frames from now on reach the player with. Watching a replay runs
// some frames ahead faster than they can be seen.
enum class FrameOutput {
  Shown,    // drawn, presented, paced and heard: the default
  Unseen,   // heard, but neither drawn nor presented, and not waited for
  Skipped,  // neither drawn, presented, waited for nor heard
};
void SetFrameOutput(FrameOutput output);

// Top-left corner at (x, y), black keyed out, blend and tint applied.
void DrawPicture(int x, int y, PictureHandle picture);

// Centre at (x, y), turned by `angle` radians clockwise on screen, unscaled,
// unmirrored, black keyed out, blend and tint applied.
void DrawPictureRotated(int x, int y, double angle, PictureHandle picture);

// A filled rectangle from (x1, y1) up to but not including (x2, y2), in the
// current blend setting.
void FillBox(int x1, int y1, int x2, int y2, Colour colour);

// The one-pixel outline of a circle (never filled), in the current blend setting.
void FillDisc(int x, int y, int radius, Colour colour);

// Blend modes for SetBlendAlpha.
constexpr int kBlendNone = 0;   // opaque drawing; pass opacity 255
constexpr int kBlendAlpha = 1;  // laid over what is there with opacity / 255

// Applies to every picture and box drawn afterwards until changed again.
void SetBlendAlpha(int mode, int opacity);

// Multiplies the colours of pictures drawn afterwards by (r, g, b) / 255;
// (255, 255, 255) leaves them as they are.
void SetTint(int red, int green, int blue);

// ---- Sound ------------------------------------------------------------------

using SoundHandle = int;

// Loads a WAV effect with `voices` voices (the game uses 3): that many copies
// can sound at once. -1 if unreadable, which includes a file over 4 MiB, a
// chunk running past the file's end, 1 to 8 channels and 4 to 192 kHz not
// met, or a sound longer than 30 s.
SoundHandle LoadEffectSound(const char* path, int voices);

// Volume 0..255 becomes an attenuation of 1000 x log10(v / 255) hundredths of a
// decibel, truncated towards zero; 0 or less is silence, above 255 full volume.
void SetEffectVolume(int volume, SoundHandle sound);

// Starts the sound's next voice in turn (0, 1, 2, 0, ...) from the beginning,
// cutting that voice if it still sounds. Returns at once.
void PlayEffect(SoundHandle sound);

// How a tune is played.
enum class TunePlay { Loop, Once };

// Stops and releases the tune that plays, then plays this standard MIDI file
// in the background. A file that cannot be played leaves the music silent;
// so does one over 256 KiB, or one with a chunk past its end or fewer tracks
// than its header announces. Costs the caller no loading: the synthesiser
// and its instruments stay loaded from InitPlatform on.
void PlayTune(const char* path, TunePlay play);

// Stops and releases the tune that plays; nothing if none does.
void StopTune();

// ---- The player's settings --------------------------------------------------
// The program sets these from the player's settings file and command line;
// the game's rules never call them, and a backend with no player (the
// headless one) keeps them without effect and records none of them.

// Levels 0..100 for the tunes and for the effects, 100 being the level the
// game plays at by itself and each level a share of it in amplitude (50 is
// about 6 dB below), and a mute over both.
struct SoundLevels {
  int music;
  int effects;
  bool mute;
};

// The levels from now on, whether before or after InitPlatform; a level
// outside 0..100 is taken as the nearer end. The player's sound keys in play
// change them too.
void SetSoundLevels(const SoundLevels& levels);

// The levels as they are now: the last set, or as the player's keys left them.
SoundLevels GetSoundLevels();

// Whether some key is called `name` as the settings file names keys: by
// where it sits, whatever the layout prints on it ("Z", "Space", "Left",
// "Keypad 8"), in any case.
bool IsKeyName(const char* name);

// Whether some controller input is called `name` as the settings file names
// them: a button ("a", "start", "dpup"), half a stick ("-leftx", "+lefty") or
// a trigger ("lefttrigger").
bool IsPadInputName(const char* name);

// From now on exactly the named keys set `bit`, one of kPadUp, kPadDown,
// kPadLeft, kPadRight, kPadZ, kPadX, kPadQ (other bits are not bound); names
// no key has are passed over. Until called, each bit has the keys listed
// beside it above.
void BindKeys(std::uint32_t bit, const char* const* names, int count);

// The same for the controller. Until called, the D-pad and the left stick
// steer, A is kPadZ, B and Start kPadX, Back kPadQ. Buttons bound to a
// direction win over sticks bound to it, so that a controller still never
// sets two opposite directions.
void BindPadInputs(std::uint32_t bit, const char* const* names, int count);

// A file of controller descriptions (one a line, in the format SDL's
// community list uses) read when the controllers start, so that a pad the
// system does not know can be played; nullptr for none. Call before InitPlatform.
void SetControllerMappingFile(const char* path);
