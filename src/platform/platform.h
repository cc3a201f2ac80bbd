// What the game's rules call in the world outside them: drawing, sound,
// input, loading, the frame and random numbers. What the program around the
// game sets up (the window, the data folder, the player's settings, replays
// and scripts) is in program.h.
//
// Three backends implement this header and program.h whole, chosen at link
// time: the SDL2 one the player runs (src/platform/sdl/), a headless one that
// loads nothing and records every call (src/platform/headless/) for the
// simulator and tests, and the browser one of the web build
// (src/platform/web/). tests/contract/ holds them all to the same cases.
// Nothing above these headers knows which one it runs on.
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

// ---- The frame's messages -------------------------------------------------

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
enum class TunePlay { kLoop, kOnce };

// Stops and releases the tune that plays, then plays this standard MIDI file
// in the background. A file that cannot be played leaves the music silent;
// so does one over 256 KiB, or one with a chunk past its end or fewer tracks
// than its header announces. Costs the caller no loading: the synthesiser
// and its instruments stay loaded from InitPlatform on.
void PlayTune(const char* path, TunePlay play);

// Stops and releases the tune that plays; nothing if none does.
void StopTune();
