// Control surface of the headless backend, for the simulator and tests.
//
// The headless backend loads no file: every LoadPicture, LoadPictureGrid and
// LoadEffectSound succeeds and the handle remembers the path it was given (and
// its tile for sheets), so recorded calls name files exactly as the game passes
// them. It has no devices: input is nothing pressed and a window never
// closed, unless held or scripted (program.h); every platform call is
// recorded in order, when recording is on, except the drawing and sound calls
// SetFrameOutput keeps from the player.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/program.h"

namespace headless {

// What a recorded call touches, so a reader can keep only what it needs.
enum class OpGroup { kLifetime, kInput, kLoad, kSound, kDraw };

// Every operation this backend records, once: its name as platform.h spells
// it, its group, and the layout of its arguments in a Call, which is also the
// order a reader shows them in:
//   i  the next of `ints`          f  `file`         r  `real`
//   c  the next int, a Colour      l  the next int, 0 for TunePlay::kLoop, 1 kOnce
//   p  `file` of a picture, with `tile` when it is one tile of a sheet
// SeedRandom, RandomUpTo and MakeColour are shared by every backend and not
// recorded: they have no effect outside the game, and a seed reproduces their
// results. Neither are the player's settings, nor ScriptFrameInput and
// EndScriptedInput: what a script answers shows in the calls that read it.
#define CORVANET_RECORDED_OPERATIONS(X)       \
  X(SetWindowedMode, kLifetime, "i")           \
  X(SetWindowCaption, kLifetime, "f")          \
  X(InitPlatform, kLifetime, "")               \
  X(ShutdownPlatform, kLifetime, "")           \
  X(SetFrameOutput, kLifetime, "i")            \
  X(PumpMessages, kLifetime, "i")              \
  X(IsKeyDown, kInput, "ii")                   \
  X(ReadPadBits, kInput, "i")                  \
  X(HoldPadBits, kInput, "i")                  \
  X(ReleasePadBits, kInput, "")                \
  X(LoadPicture, kLoad, "f")                   \
  X(LoadPictureGrid, kLoad, "fiiiii")          \
  X(LoadEffectSound, kLoad, "fi")              \
  X(SetEffectVolume, kSound, "if")             \
  X(PlayEffect, kSound, "f")                   \
  X(PlayTune, kSound, "fl")                    \
  X(StopTune, kSound, "")                      \
  X(SelectBackBuffer, kDraw, "")               \
  X(ClearBackBuffer, kDraw, "")                \
  X(PresentFrame, kDraw, "")                   \
  X(DrawPicture, kDraw, "iip")                 \
  X(DrawPictureRotated, kDraw, "iirp")         \
  X(FillBox, kDraw, "iiiic")                   \
  X(FillDisc, kDraw, "iiic")                   \
  X(SetBlendAlpha, kDraw, "ii")                \
  X(SetTint, kDraw, "iii")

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

// The path and tile a handle was loaded from ("" and -1 for an invalid handle).
const std::string& PicturePath(PictureHandle picture);
int PictureTile(PictureHandle picture);
const std::string& SoundPath(SoundHandle sound);

// Back to the state of a fresh process: no handles, nothing held or scripted,
// the game's own sound levels, every frame shown, nothing recorded.
void Reset();

}  // namespace headless
