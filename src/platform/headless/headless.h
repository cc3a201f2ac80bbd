// Control surface of the headless backend, for the simulator and tests.
//
// The headless backend loads no file: every LoadPicture, LoadPictureGrid and
// LoadEffectSound succeeds and the handle remembers the path it was given (and
// its tile for sheets), so recorded calls name files exactly as the game passes
// them. Input comes from answers set here before each frame; every platform
// call is recorded in order, when recording is on.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace headless {

// The platform operations this backend records. SeedRandom, RandomUpTo and
// MakeColour are shared by every backend and not recorded: they have no effect
// outside the game, and a seed reproduces their results.
enum class Op {
  SetWindowedMode, SetWindowCaption, InitPlatform, ShutdownPlatform, PumpMessages,
  IsKeyDown, ReadPadBits, LoadPicture, LoadPictureGrid, LoadEffectSound,
  SetEffectVolume, PlayEffect, PlayTune, StopTune, SelectBackBuffer,
  ClearBackBuffer, PresentFrame, DrawPicture, DrawPictureRotated, FillBox,
  FillDisc, SetBlendAlpha, SetTint,
};

// The operation's name as the header spells it.
const char* OpName(Op op);

// What a recorded call touches, so a reader can keep only what it needs.
enum class OpGroup { Lifetime, Input, Load, Sound, Draw };
OpGroup GroupOf(Op op);

// One recorded call. Which fields mean something depends on `op`:
//   DrawPicture        ints {x, y}, file
//   DrawPictureRotated ints {x, y}, real angle, file
//   FillBox            ints {x1, y1, x2, y2, colour}
//   FillDisc           ints {x, y, radius, colour}
//   SetBlendAlpha      ints {mode, opacity}
//   SetTint            ints {r, g, b}
//   SetEffectVolume    ints {volume}, file (the sound's path)
//   PlayEffect         file (the sound's path)
//   PlayTune           file (the tune's path), ints {0 loop, 1 once}
//   IsKeyDown          ints {scanCode, answer}
//   ReadPadBits        ints {bits}
//   LoadPicture        file
//   LoadPictureGrid    file, ints {tileCount, columns, rows, width, height}
//   LoadEffectSound    file, ints {voices}
//   PumpMessages       ints {answer}
// `file` is empty and `tile` is -1 where they do not apply; for pictures `tile`
// is the sheet tile, or -1 for a single picture. A handle below 0 is recorded
// with an empty file.
struct Call {
  Op op;
  int ints[5];
  double real;
  std::string file;
  int tile;
};

// Which groups are recorded; by default none, so long runs cost nothing.
void RecordGroups(std::initializer_list<OpGroup> groups);
void RecordNothing();

// The calls recorded since the last TakeCalls, in order; clears the record.
std::vector<Call> TakeCalls();

// Answers for the coming calls, kept until changed.
void SetPadBits(std::uint32_t bits);
void SetEscapeDown(bool down);
// PumpMessages reports the window closed while this is set.
void SetWindowClosed(bool closed);

// The path and tile a handle was loaded from ("" and -1 for an invalid handle).
const std::string& PicturePath(PictureHandle picture);
int PictureTile(PictureHandle picture);
const std::string& SoundPath(SoundHandle sound);

// Back to the state of a fresh process: no handles, no answers, nothing recorded.
void Reset();

}  // namespace headless
