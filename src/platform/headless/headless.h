// Control surface of the headless backend, for the simulator and tests.
//
// The headless backend loads no file: every LoadPicture, LoadPictureGrid and
// LoadEffectSound succeeds and the handle remembers the path it was given (and
// its tile for sheets), so recorded calls name files exactly as the game passes
// them. Input comes from answers set here before each frame; every platform
// call is recorded in order, when recording is on, except the drawing and
// sound calls SetFrameOutput keeps from the player.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace headless {

// What a recorded call touches, so a reader can keep only what it needs.
enum class OpGroup { Lifetime, Input, Load, Sound, Draw };

// Every operation this backend records, once: its name as platform.h spells
// it, its group, and the layout of its arguments in a Call, which is also the
// order a reader shows them in:
//   i  the next of `ints`          f  `file`         r  `real`
//   c  the next int, a Colour      l  the next int, 0 for TunePlay::Loop, 1 Once
//   p  `file` of a picture, with `tile` when it is one tile of a sheet
// SeedRandom, RandomUpTo and MakeColour are shared by every backend and not
// recorded: they have no effect outside the game, and a seed reproduces their
// results.
#define CORVANET_RECORDED_OPERATIONS(X)       \
  X(SetWindowedMode, Lifetime, "i")           \
  X(SetWindowCaption, Lifetime, "f")          \
  X(InitPlatform, Lifetime, "")               \
  X(ShutdownPlatform, Lifetime, "")           \
  X(SetFrameOutput, Lifetime, "i")            \
  X(PumpMessages, Lifetime, "i")              \
  X(IsKeyDown, Input, "ii")                   \
  X(ReadPadBits, Input, "i")                  \
  X(HoldPadBits, Input, "i")                  \
  X(ReleasePadBits, Input, "")                \
  X(LoadPicture, Load, "f")                   \
  X(LoadPictureGrid, Load, "fiiiii")          \
  X(LoadEffectSound, Load, "fi")              \
  X(SetEffectVolume, Sound, "if")             \
  X(PlayEffect, Sound, "f")                   \
  X(PlayTune, Sound, "fl")                    \
  X(StopTune, Sound, "")                      \
  X(SelectBackBuffer, Draw, "")               \
  X(ClearBackBuffer, Draw, "")                \
  X(PresentFrame, Draw, "")                   \
  X(DrawPicture, Draw, "iip")                 \
  X(DrawPictureRotated, Draw, "iirp")         \
  X(FillBox, Draw, "iiiic")                   \
  X(FillDisc, Draw, "iiic")                   \
  X(SetBlendAlpha, Draw, "ii")                \
  X(SetTint, Draw, "iii")

enum class Op {
#define CORVANET_OP_ENUM(name, group, layout) name,
  CORVANET_RECORDED_OPERATIONS(CORVANET_OP_ENUM)
#undef CORVANET_OP_ENUM
};

// The operation's name as the header spells it, its group and its layout.
const char* OpName(Op op);
OpGroup GroupOf(Op op);
const char* LayoutOf(Op op);

// One recorded call, its arguments laid out as LayoutOf(op) says. `file` is
// empty and `tile` is -1 where they do not apply. A handle below 0 is recorded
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
