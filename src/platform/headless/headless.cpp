// The recording backend: every platform operation, loading nothing and showing
// nothing, answering input from values set by the simulator or a test.
#include "platform/headless/headless.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frame_gate.h"
#include "platform/input_override.h"
#include "platform/program.h"
#include "platform/sound_law.h"

namespace headless {
namespace {

struct LoadedPicture {
  std::string path;
  int tile;  // -1 for a single picture
};

struct Backend {
  std::vector<LoadedPicture> pictures;
  std::vector<std::string> sounds;
  std::vector<Call> calls;
  bool recorded[5] = {};  // indexed by OpGroup
};

Backend backend;
const std::string kNoPath;

// The group is checked before anything is built: with recording off, as in
// long runs and benchmarks, a call costs the game no copy of a path.
void Record(Op op, std::initializer_list<int> ints = {}, double real = 0.0,
            std::string_view file = {}, int tile = -1) {
  const OpGroup group = GroupOf(op);
  if (!backend.recorded[static_cast<int>(group)]) return;
  // What the player would neither see nor hear is not there to record.
  if (group == OpGroup::kDraw && !platform_common::FramesDrawn()) return;
  if (group == OpGroup::kSound && !platform_common::FramesHeard() && op != Op::SetEffectVolume) {
    return;
  }
  Call call{op, {}, real, std::string(file), tile};
  int i = 0;
  for (int value : ints) call.ints[i++] = value;
  backend.calls.push_back(std::move(call));
}

bool ValidPicture(PictureHandle picture) {
  return picture >= 0 && static_cast<std::size_t>(picture) < backend.pictures.size();
}

bool ValidSound(SoundHandle sound) {
  return sound >= 0 && static_cast<std::size_t>(sound) < backend.sounds.size();
}

// Whether calls of op's group are being recorded at all: drawing and sound
// effects are most of a frame's calls, so they ask this before looking up a
// picture's or a sound's path.
bool GroupRecorded(Op op) { return backend.recorded[static_cast<int>(GroupOf(op))]; }

void RecordPicture(Op op, std::initializer_list<int> ints, double real, PictureHandle picture) {
  if (!GroupRecorded(op)) return;
  Record(op, ints, real, PicturePath(picture), PictureTile(picture));
}

}  // namespace

namespace {

struct OpInfo {
  const char* name;
  OpGroup group;
  const char* layout;
};

constexpr OpInfo kOps[] = {
#define CORVANET_OP_INFO(name, group, layout) {#name, OpGroup::group, layout},
    CORVANET_RECORDED_OPERATIONS(CORVANET_OP_INFO)
#undef CORVANET_OP_INFO
};

const OpInfo& InfoOf(Op op) { return kOps[static_cast<int>(op)]; }

}  // namespace

const char* OpName(Op op) { return InfoOf(op).name; }
OpGroup GroupOf(Op op) { return InfoOf(op).group; }
const char* LayoutOf(Op op) { return InfoOf(op).layout; }

void RecordGroups(std::initializer_list<OpGroup> groups) {
  RecordNothing();
  for (OpGroup group : groups) backend.recorded[static_cast<int>(group)] = true;
}

void RecordNothing() {
  for (bool& recorded : backend.recorded) recorded = false;
}

std::vector<Call> TakeCalls() {
  std::vector<Call> taken;
  taken.swap(backend.calls);
  return taken;
}

const std::string& PicturePath(PictureHandle picture) {
  return ValidPicture(picture) ? backend.pictures[static_cast<std::size_t>(picture)].path : kNoPath;
}

int PictureTile(PictureHandle picture) {
  return ValidPicture(picture) ? backend.pictures[static_cast<std::size_t>(picture)].tile : -1;
}

const std::string& SoundPath(SoundHandle sound) {
  return ValidSound(sound) ? backend.sounds[static_cast<std::size_t>(sound)] : kNoPath;
}

void Reset() {
  backend = Backend{};
  platform_common::ForgetTakenInput();
  platform_common::ForgetSoundLevels();
  platform_common::ChooseFrameOutput(FrameOutput::kShown);
}

}  // namespace headless

using headless::Op;
using headless::Record;

void SetWindowedMode(bool windowed) { Record(Op::SetWindowedMode, {windowed ? 1 : 0}); }

void SetWindowCaption(const char* caption) {
  Record(Op::SetWindowCaption, {}, 0.0, caption != nullptr ? caption : "");
}

int InitPlatform() {
  Record(Op::InitPlatform);
  return 0;
}

void ShutdownPlatform() { Record(Op::ShutdownPlatform); }

void SetFrameOutput(FrameOutput output) {
  Record(Op::SetFrameOutput, {static_cast<int>(output)});
  platform_common::ChooseFrameOutput(output);
}

int PumpMessages() {
  const int closed = platform_common::ScriptClosedWindow() ? 1 : 0;
  Record(Op::PumpMessages, {closed});
  return closed;
}

int IsKeyDown(int scanCode) {
  // No keyboard: every key is up unless a script says otherwise.
  int down = 0;
  platform_common::TakenKeyDown(scanCode, down);
  Record(Op::IsKeyDown, {scanCode, down});
  return down;
}

std::uint32_t ReadPadBits() {
  std::uint32_t bits = 0;
  platform_common::TakenPadBits(bits);
  Record(Op::ReadPadBits, {static_cast<int>(bits)});
  return bits;
}

void HoldPadBits(std::uint32_t bits) {
  Record(Op::HoldPadBits, {static_cast<int>(bits)});
  platform_common::HoldPadBits(bits);
}

void ReleasePadBits() {
  Record(Op::ReleasePadBits);
  platform_common::ReleasePadBits();
}

void ScriptFrameInput(std::uint32_t padBits, bool escapeDown, bool closeWindow) {
  platform_common::ScriptFrameInput(padBits, escapeDown, closeWindow);
}

void EndScriptedInput() { platform_common::EndScriptedInput(); }

PictureHandle LoadPicture(const char* path) {
  auto& pictures = headless::backend.pictures;
  pictures.push_back({path, -1});
  Record(Op::LoadPicture, {}, 0.0, path);
  return static_cast<PictureHandle>(pictures.size() - 1);
}

int LoadPictureGrid(const char* path, int tileCount, int columns, int rows, int tileWidth,
                    int tileHeight, PictureHandle* handles) {
  Record(Op::LoadPictureGrid, {tileCount, columns, rows, tileWidth, tileHeight}, 0.0, path);
  auto& pictures = headless::backend.pictures;
  for (int tile = 0; tile < tileCount; ++tile) {
    pictures.push_back({path, tile});
    handles[tile] = static_cast<PictureHandle>(pictures.size() - 1);
  }
  return 0;
}

void SelectBackBuffer() { Record(Op::SelectBackBuffer); }
void ClearBackBuffer() { Record(Op::ClearBackBuffer); }
void PresentFrame() { Record(Op::PresentFrame); }

void DrawPicture(int x, int y, PictureHandle picture) {
  headless::RecordPicture(Op::DrawPicture, {x, y}, 0.0, picture);
}

void DrawPictureRotated(int x, int y, double angle, PictureHandle picture) {
  headless::RecordPicture(Op::DrawPictureRotated, {x, y}, angle, picture);
}

void FillBox(int x1, int y1, int x2, int y2, Colour colour) {
  Record(Op::FillBox, {x1, y1, x2, y2, static_cast<int>(colour)});
}

void FillDisc(int x, int y, int radius, Colour colour) {
  Record(Op::FillDisc, {x, y, radius, static_cast<int>(colour)});
}

void SetBlendAlpha(int mode, int opacity) { Record(Op::SetBlendAlpha, {mode, opacity}); }

void SetTint(int red, int green, int blue) { Record(Op::SetTint, {red, green, blue}); }

SoundHandle LoadEffectSound(const char* path, int voices) {
  auto& sounds = headless::backend.sounds;
  sounds.emplace_back(path);
  Record(Op::LoadEffectSound, {voices}, 0.0, path);
  return static_cast<SoundHandle>(sounds.size() - 1);
}

void SetEffectVolume(int volume, SoundHandle sound) {
  Record(Op::SetEffectVolume, {volume}, 0.0, headless::SoundPath(sound));
}

void PlayEffect(SoundHandle sound) {
  if (!headless::GroupRecorded(Op::PlayEffect)) return;
  Record(Op::PlayEffect, {}, 0.0, headless::SoundPath(sound));
}

void PlayTune(const char* path, TunePlay play) {
  Record(Op::PlayTune, {play == TunePlay::kLoop ? 0 : 1}, 0.0, path);
}

void StopTune() { Record(Op::StopTune); }

// Nothing sounds here, so the levels are only kept to read back.
void SetSoundLevels(const SoundLevels& levels) { platform_common::KeepSoundLevels(levels); }

SoundLevels GetSoundLevels() { return platform_common::KeptSoundLevels(); }

// No keyboard and no controller: no names are known and nothing is bound.
bool IsKeyName(const char*) { return false; }

bool IsPadInputName(const char*) { return false; }

void BindKeys(std::uint32_t, const char* const*, int) {}

void BindPadInputs(std::uint32_t, const char* const*, int) {}

void SetControllerMappingFile(const char*) {}

// No window to size.
void SetWindowScale(int) {}
