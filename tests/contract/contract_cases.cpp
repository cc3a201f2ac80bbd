/*
 * Writes its own inputs, a six-by-four BMP pattern and a ten-second WAV tone, into the backend's
 * scratch folder. It then runs cases that drive the platform calls for pictures, input, sound and
 * frame output, and reads back what the backend saw. A backend may lack pixels, devices, a mixer
 * or file loading. Each case asks for the capability it needs, then compares recorded draws
 * instead of pixels, expects kSomeVoice, or calls Skip. The cases share the platform's global
 * state, so several end by undoing what they set: held bits, scripted input, key bindings, the
 * data folder and the frame output. Cases() gives the runner each case's name and function.
 */
#include "contract_cases.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace contract {
namespace {

// A picture whose every pixel differs from its neighbours and from black, so
// that a pixel drawn one place off or wrapped round shows.
constexpr int kPatternWidth = 6;
constexpr int kPatternHeight = 4;

// Over x 0..5 the first component runs 40 to 190 in steps of 30, and over y 0..3 the second runs
// 60 to 180 in steps of 40. No two pixels are equal and none is black.
Rgb PatternAt(int x, int y) { return {40 + 30 * x, 60 + 40 * y, 200}; }

void PutLittle(std::string& out, std::uint32_t value, int bytes) {
  // Least significant byte first, and only `bytes` of them; higher bits are dropped.
  // PutLittle(out, 134, 4) appends 0x86, 0, 0, 0.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// A 24-bit BMP of the pattern, rows bottom-up as the format has them.
std::string WritePattern(Backend& backend, const std::string& name) {
  const std::string path = backend.Scratch() + "/" + name;
  const int stride = (kPatternWidth * 3 + 3) / 4 * 4;
  std::string out = "BM";
  // The 14-byte file header holds the total size 54 + 20 * 4 = 134, four reserved zero bytes, then
  // the pixel data offset 54, which is 14 plus the 40-byte info header.
  PutLittle(out, static_cast<std::uint32_t>(54 + stride * kPatternHeight), 4);
  PutLittle(out, 0, 4);
  PutLittle(out, 54, 4);
  // The info header holds its own size 40, the width, a positive height (which the format reads as
  // bottom-up rows), one plane and 24 bits per pixel.
  PutLittle(out, 40, 4);
  PutLittle(out, kPatternWidth, 4);
  PutLittle(out, kPatternHeight, 4);
  PutLittle(out, 1, 2);
  PutLittle(out, 24, 2);
  // Zeroes the remaining six 4-byte info fields, so the data is uncompressed and the other fields
  // take their defaults.
  for (int i = 0; i < 6; ++i) PutLittle(out, 0, 4);
  // Pattern row 3 is written first because the file's first row is the picture's bottom. Pattern
  // pixel (x, y) is then shown y rows from the top.
  for (int y = kPatternHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kPatternWidth; ++x) {
      const Rgb c = PatternAt(x, y);
      // Each BMP pixel is stored blue, green, red.
      out.push_back(static_cast<char>(c.blue));
      out.push_back(static_cast<char>(c.green));
      out.push_back(static_cast<char>(c.red));
    }
    out.append(static_cast<std::size_t>(stride - kPatternWidth * 3), '\0');
  }
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // caller loads it.
  std::ofstream(path, std::ios::binary) << out;
  return path;
}

// A mono 16-bit 22.05 kHz tone of ten seconds: every voice started in a case
// still sounds when the case looks.
std::string WriteLongSound(Backend& backend) {
  const std::string path = backend.Scratch() + "/tone.wav";
  constexpr std::uint32_t kRate = 22050;
  // 22050 * 10 = 220500 frames of two bytes, which is 441000 data bytes.
  constexpr std::uint32_t kFrames = kRate * 10;
  std::string out = "RIFF";
  // The RIFF size is everything after its own field: 36 header bytes plus the 441000 data bytes.
  PutLittle(out, 36 + kFrames * 2, 4);
  out += "WAVEfmt ";
  PutLittle(out, 16, 4);
  PutLittle(out, 1, 2);  // PCM
  PutLittle(out, 1, 2);  // mono
  PutLittle(out, kRate, 4);
  // The byte rate is 22050 frames times 2 bytes. The block align of 2 is one 16-bit mono sample.
  PutLittle(out, kRate * 2, 4);
  PutLittle(out, 2, 2);
  PutLittle(out, 16, 2);
  out += "data";
  PutLittle(out, kFrames * 2, 4);
  // A square wave that switches value every 25 samples, a period of 50 samples, which is 441
  // cycles a second at 22050.
  for (std::uint32_t i = 0; i < kFrames; ++i) PutLittle(out, (i / 25) % 2 == 0 ? 6000 : 0xE890, 2);
  std::ofstream(path, std::ios::binary) << out;
  return path;
}

std::string At(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// Whether the frame shows the pattern with its corner at (x, y), as far as
// it lies on the drawing area.
void ExpectPatternAt(Backend& backend, Check& check, const std::string& path, int x, int y) {
  if (!backend.HasPixels()) {
    bool found = false;
    for (const Backend::Drawn& drawn : backend.DrawnPictures()) {
      found = found || (drawn.path == path && drawn.x == x && drawn.y == y);
    }
    check.That(found, path + " recorded as drawn at " + At(x, y));
    return;
  }
  for (int py = 0; py < kPatternHeight; ++py) {
    for (int px = 0; px < kPatternWidth; ++px) {
      // Skips pattern pixels past the right or bottom edge. A draw at (kScreenWidth - 2,
      // kScreenHeight - 3) therefore checks only 2 columns by 3 rows.
      if (x + px >= kScreenWidth || y + py >= kScreenHeight) continue;
      check.Equal(backend.Pixel(x + px, y + py), PatternAt(px, py),
                  "pattern pixel " + At(px, py) + " drawn at " + At(x, y));
    }
  }
}

void ExpectBlack(Backend& backend, Check& check, int x, int y, const std::string& why) {
  check.Equal(backend.Pixel(x, y), Rgb{0, 0, 0}, why + " at " + At(x, y));
}

void PictureDrawnWhereAskedAndClippedAtTheEdge(Backend& backend, Check& check) {
  const std::string path = WritePattern(backend, "pattern.bmp");
  const PictureHandle picture = LoadPicture(path.c_str());
  check.That(picture >= 0, "the pattern loads");
  DrawPicture(100, 50, picture);
  // Only two columns and three rows of it lie on the drawing area.
  DrawPicture(kScreenWidth - 2, kScreenHeight - 3, picture);
  ExpectPatternAt(backend, check, path, 100, 50);
  ExpectPatternAt(backend, check, path, kScreenWidth - 2, kScreenHeight - 3);
  // ExpectBlack reads pixels, so a recording backend stops after the recorded-draw checks.
  if (!backend.HasPixels()) return;
  ExpectBlack(backend, check, 99, 50, "left of the picture");
  ExpectBlack(backend, check, 100 + kPatternWidth, 50, "right of the picture");
  ExpectBlack(backend, check, 100, 50 + kPatternHeight, "below the picture");
  // Column 0 at rows kScreenHeight - 4 to kScreenHeight - 1 is where the clipped-off columns would
  // land if they wrapped to the left edge.
  for (int y = 0; y < 4; ++y) ExpectBlack(backend, check, 0, kScreenHeight - 3 + y - 1, "nothing wrapped");
  // Row 0 under the two visible columns is where the clipped-off row would land if it wrapped to
  // the top.
  for (int x = 0; x < 2; ++x) ExpectBlack(backend, check, kScreenWidth - 2 + x, 0, "nothing wrapped");
}

void AHandleBelowZeroDrawsNothing(Backend& backend, Check& check) {
  // The two handles, -1 and -7, are different negatives, so any handle below zero must be ignored,
  // not just -1.
  DrawPicture(10, 10, -1);
  DrawPictureRotated(30, 30, 0.5, -7);
  if (backend.HasPixels()) {
    // Samples every third pixel of the 50 by 50 corner, which covers a pattern drawn at (10, 10)
    // or at (30, 30).
    for (int y = 0; y < 50; y += 3) {
      for (int x = 0; x < 50; x += 3) ExpectBlack(backend, check, x, y, "an invalid handle drew");
    }
  } else {
    check.That(backend.DrawnPictures().empty(), "no picture recorded as drawn");
  }
  PlayEffect(-1);
  check.Equal(backend.VoiceJustStarted(-1), kNoVoice, "an invalid sound handle played");
}

void AMissingFileLoadsAsAHandleThatDrawsNothing(Backend& backend, Check& check) {
  // A backend that loads no file reports success for every load, so a missing file cannot be told
  // apart.
  if (!backend.LoadsFiles()) return check.Skip("loads no file: every load succeeds by design");
  const std::string missing = backend.Scratch() + "/missing.bmp";
  const PictureHandle picture = LoadPicture(missing.c_str());
  check.That(picture < 0, "a missing picture gives a handle below 0");
  DrawPicture(10, 10, picture);
  // The slots start at 0, which looks like a valid handle, so the `tile < 0` check proves
  // LoadPictureGrid overwrote every slot when the sheet failed.
  PictureHandle tiles[4] = {0, 0, 0, 0};
  check.Equal(LoadPictureGrid(missing.c_str(), 4, 2, 2, 8, 8, tiles), -1, "a missing sheet");
  for (const PictureHandle tile : tiles) {
    check.That(tile < 0, "every tile of a missing sheet draws nothing");
    DrawPicture(20, 20, tile);
  }
  for (int y = 10; y < 30; y += 2) {
    for (int x = 10; x < 30; x += 2) ExpectBlack(backend, check, x, y, "a missing file drew");
  }
  const std::string silent = backend.Scratch() + "/missing.wav";
  const SoundHandle sound = LoadEffectSound(silent.c_str(), 3);
  check.That(sound < 0, "a missing sound gives a handle below 0");
  PlayEffect(sound);
  check.Equal(backend.VoiceJustStarted(sound), kNoVoice, "a missing sound played");
}

void ADataFolderStandsInForData(Backend& backend, Check& check) {
  WritePattern(backend, "folder_pattern.bmp");
  // The pattern lies in the scratch root, and the load names it under ./data/, so it succeeds only
  // if the folder stands in for data. The folder is reset right after, so later loads use their
  // paths as given.
  SetDataFolder(backend.Scratch().c_str());
  const PictureHandle picture = LoadPicture("./data/folder_pattern.bmp");
  SetDataFolder(nullptr);
  check.That(picture >= 0, "the picture loads from the data folder");
  DrawPicture(7, 9, picture);
  // The game's own name for it is what a recording backend keeps.
  ExpectPatternAt(backend, check, "./data/folder_pattern.bmp", 7, 9);
}

void HeldPadBitsStandInUntilReleased(Backend& backend, Check& check) {
  check.Equal(ReadPadBits(), 0u, "nothing pressed at the start");
  ScriptFrameInput(kPadLeft, false, false);
  check.Equal(ReadPadBits(), kPadLeft, "the script's bits");
  HoldPadBits(kPadZ | kPadUp);
  // Held bits replace the script's bits rather than adding to them: the script's Left is absent.
  check.Equal(ReadPadBits(), kPadZ | kPadUp, "held bits over the script's");
  check.Equal(ReadPadBits(), kPadZ | kPadUp, "held bits, read again");
  ScriptFrameInput(kPadRight, false, false);
  check.Equal(ReadPadBits(), kPadZ | kPadUp, "held bits outlast a new scripted answer");
  ReleasePadBits();
  // After release, the script's latest answer (Right) shows, not the answer it had when the hold
  // began.
  check.Equal(ReadPadBits(), kPadRight, "the script's bits once released");
  EndScriptedInput();
  HoldPadBits(kPadX);
  if (backend.HasDevices()) backend.PressKey(Key::kZ, true);
  // A device Z pressed while X is held is not seen; it shows only once the hold is released.
  check.Equal(ReadPadBits(), kPadX, "held bits over the devices");
  ReleasePadBits();
  if (backend.HasDevices()) {
    check.Equal(ReadPadBits(), kPadZ, "the devices once released");
    backend.PressKey(Key::kZ, false);
  }
  check.Equal(ReadPadBits(), 0u, "nothing pressed at the end");
}

void ATapShorterThanAFrameIsReadOnce(Backend& backend, Check& check) {
  if (!backend.HasDevices()) return check.Skip("no keyboard: input is held or scripted only");
  check.Equal(ReadPadBits(), 0u, "nothing pressed at the start");
  // Press and release happen before any reading, yet the next reading still reports the tap once.
  backend.PressKey(Key::kZ, true);
  backend.PressKey(Key::kZ, false);
  check.Equal(ReadPadBits(), kPadZ, "the tap, at the next reading");
  check.Equal(ReadPadBits(), 0u, "the tap, at the reading after");
  backend.PressKey(Key::kLeft, true);
  check.Equal(ReadPadBits(), kPadLeft, "a key held down");
  check.Equal(ReadPadBits(), kPadLeft, "a key held down, read again");
  backend.PressKey(Key::kLeft, false);
  check.Equal(ReadPadBits(), 0u, "a key let go");
  backend.PressKey(Key::kEscape, true);
  backend.PressKey(Key::kEscape, false);
  check.Equal(IsKeyDown(kKeyEscape), 1, "an Escape tap, at the next asking");
  check.Equal(IsKeyDown(kKeyEscape), 0, "an Escape tap, at the asking after");
  check.Equal(ReadPadBits(), kPadEscape, "the Escape tap in the pad bits, at the next reading");
  check.Equal(ReadPadBits(), 0u, "the Escape tap in the pad bits, at the reading after");
}

// The game's own keys for the bindable bits, as platform.h lists them.
void BindTheGameKeys() {
  const struct {
    std::uint32_t bit;
    std::vector<const char*> names;
  } keys[] = {
      {kPadDown, {"Down", "Keypad 2"}}, {kPadLeft, {"Left", "Keypad 4"}},
      {kPadRight, {"Right", "Keypad 6"}}, {kPadUp, {"Up", "Keypad 8"}},
      {kPadZ, {"Z"}}, {kPadX, {"X"}}, {kPadQ, {"Q"}},
  };
  // Passes each bit's names with their count. This puts Z back on its own bit after
  // KeysAndControllerInputsByName moved it.
  for (const auto& key : keys) BindKeys(key.bit, key.names.data(), static_cast<int>(key.names.size()));
}

void KeysAndControllerInputsByName(Backend& backend, Check& check) {
  // A backend without devices knows no names at all.
  const bool known = backend.HasDevices();
  // Key names ignore case ("Z", "z"), and "a" is both a key and a controller input. Stick axes
  // need a sign ("leftx" is refused), triggers take none or "+" but not "-", and a doubled sign,
  // an unknown name and "" are refused.
  const struct {
    const char* name;
    bool key, padInput;
  } names[] = {
      {"Z", true, false},         {"z", true, false},          {"Space", true, false},
      {"Keypad 8", true, false},  {"Left Shift", true, false}, {"F12", true, false},
      {"a", true, true},          {"start", false, true},      {"dpup", false, true},
      {"-leftx", false, true},    {"+lefty", false, true},     {"leftx", false, false},
      {"lefttrigger", false, true}, {"+righttrigger", false, true}, {"-lefttrigger", false, false},
      {"--leftx", false, false},  {"Nothing", false, false},   {"", false, false},
  };
  for (const auto& n : names) {
    // Without devices every expected value is false, through `known &&`.
    check.Equal(IsKeyName(n.name), known && n.key, std::string("a key called \"") + n.name + "\"");
    check.Equal(IsPadInputName(n.name), known && n.padInput,
                std::string("a controller input called \"") + n.name + "\"");
  }
  if (!backend.HasDevices()) return;
  const char* const shot[] = {"left", "No such key"};
  // Binding replaces the bit's keys, so the Z key stops setting it. Lower-case "left" still binds
  // Left, and the unknown name does not stop it.
  BindKeys(kPadZ, shot, 2);
  backend.PressKey(Key::kZ, true);
  check.Equal(ReadPadBits(), 0u, "Z once Z's bit is bound elsewhere");
  backend.PressKey(Key::kZ, false);
  backend.PressKey(Key::kLeft, true);
  // Left keeps its own bit and also sets the shot's.
  check.Equal(ReadPadBits(), kPadLeft | kPadZ, "Left bound to the shot too");
  backend.PressKey(Key::kLeft, false);
  // Reads once more after the release so nothing from this check carries into the next.
  ReadPadBits();
  const char* const escape[] = {"Escape"};
  BindKeys(kPadEscape, escape, 1);
  BindKeys(kPadC, escape, 1);
  backend.PressKey(Key::kEscape, true);
  check.Equal(ReadPadBits(), kPadEscape, "bits that are not bindable stay on their keys");
  backend.PressKey(Key::kEscape, false);
  ReadPadBits();
  // Uses up any Escape key-down still waiting to be read, so the next case starts with Escape up.
  IsKeyDown(kKeyEscape);
  BindTheGameKeys();
  backend.PressKey(Key::kZ, true);
  check.Equal(ReadPadBits(), kPadZ, "Z bound again");
  backend.PressKey(Key::kZ, false);
  ReadPadBits();
}

void ScriptedInputAnswersUntilEnded(Backend& backend, Check& check) {
  // PumpMessages answers 0 while the window is open and 1 once it is closed.
  check.Equal(PumpMessages(), 0, "the window open at the start");
  ScriptFrameInput(kPadZ | kPadLeft, true, false);
  check.Equal(ReadPadBits(), kPadZ | kPadLeft, "the script's bits");
  check.Equal(IsKeyDown(kKeyEscape), 1, "the script's Escape");
  check.Equal(IsKeyDown(kKeyTab), 0, "keys the script does not name are up");
  check.Equal(PumpMessages(), 0, "the window open while the script keeps it");
  if (backend.HasDevices()) backend.PressKey(Key::kLeft, true);
  ScriptFrameInput(0, false, false);
  check.Equal(ReadPadBits(), 0u, "a key down on the devices is not the script's");
  check.Equal(IsKeyDown(kKeyEscape), 0, "the script's Escape let go");
  ScriptFrameInput(0, false, true);
  check.Equal(PumpMessages(), 1, "the script closes the window");
  ScriptFrameInput(kPadX, false, false);
  // Once the script has closed the window it stays closed, even for frames whose third argument is
  // false, while their bits are still read.
  check.Equal(PumpMessages(), 1, "a closed window stays closed");
  check.Equal(ReadPadBits(), kPadX, "frames after the closing still read the script");
  EndScriptedInput();
  check.Equal(PumpMessages(), 0, "the devices' window again once the script ends");
  if (backend.HasDevices()) {
    check.Equal(ReadPadBits(), kPadLeft, "the devices read again");
    backend.PressKey(Key::kLeft, false);
  }
  check.Equal(ReadPadBits(), 0u, "nothing pressed at the end");
  check.Equal(IsKeyDown(kKeyEscape), 0, "Escape up at the end");
}

void VoicesAreTakenInTurn(Backend& backend, Check& check) {
  const std::string path = WriteLongSound(backend);
  const struct {
    int asked;
    std::vector<int> voices;  // as five plays start them
  } cases[] = {
      {3, {0, 1, 2, 0, 1}},
      {2, {0, 1, 0, 1, 0}},
      {0, {0, 0, 0, 0, 0}},  // fewer than one voice is one
  };
  for (const auto& c : cases) {
    const SoundHandle sound = LoadEffectSound(path.c_str(), c.asked);
    check.That(sound >= 0, "the tone loads");
    std::vector<int> started;
    for (std::size_t i = 0; i < c.voices.size(); ++i) {
      PlayEffect(sound);
      started.push_back(backend.VoiceJustStarted(sound));
    }
    std::vector<int> expected = c.voices;
    // A backend without a mixer reports kSomeVoice for every start, whatever the count.
    if (!backend.HasMixer()) expected.assign(c.voices.size(), kSomeVoice);
    check.Equal(started, expected, "voices started, " + std::to_string(c.asked) + " asked for");
  }
}

void TheVolumeLaw(Backend& backend, Check& check) {
  if (!backend.HasMixer()) return check.Skip("no mixer: volumes are recorded as called");
  const SoundHandle sound = LoadEffectSound(WriteLongSound(backend).c_str(), 3);
  check.Equal(backend.EffectLevel(sound), 128, "a fresh effect at full level");
  // volume -> 1000 x log10(v / 255) hundredths of a dB, truncated; the
  // mixer's level out of 128, rounded. Worked out apart from the code, from the header's law.
  const struct {
    // Worked case: volume 254 gives 1000 * log10(254/255), about -1.7, truncated to -1 hundredth
    // of a dB, still level 128. Volume 128 gives about -299, level 91. Per the table, 300 is kept
    // at 128, and 0 and -4 both give 0.
    int volume;
    int level;
  } cases[] = {
      {255, 128}, {300, 128}, {254, 128}, {200, 113}, {128, 91},
      {64, 64},   {10, 25},   {1, 8},     {0, 0},     {-4, 0},
  };
  for (const auto& c : cases) {
    SetEffectVolume(c.volume, sound);
    check.Equal(backend.EffectLevel(sound), c.level, "level for volume " + std::to_string(c.volume));
  }
}

void TheFrameOutputGate(Backend& backend, Check& check) {
  const std::string path = WritePattern(backend, "gate_pattern.bmp");
  const PictureHandle picture = LoadPicture(path.c_str());
  const SoundHandle sound = LoadEffectSound(WriteLongSound(backend).c_str(), 3);
  const struct {
    FrameOutput output;
    int x;  // where this output's picture goes
    bool drawn, heard;
  } cases[] = {
      {FrameOutput::kShown, 20, true, true},
      {FrameOutput::kUnseen, 40, false, true},
      {FrameOutput::kSkipped, 60, false, false},
  };
  for (const auto& c : cases) {
    const std::string name = "output " + std::to_string(static_cast<int>(c.output));
    SetFrameOutput(c.output);
    // Each output draws at its own x, 20 apart with the pattern 6 wide, so the three draws can be
    // told apart after switching back.
    DrawPicture(c.x, 30, picture);
    PlayEffect(sound);
    check.Equal(backend.VoiceJustStarted(sound) != kNoVoice, c.heard, name + ": an effect heard");
    // Volumes are settings, not sound: they hold for the frames after.
    SetEffectVolume(128, sound);
    if (backend.HasMixer()) check.Equal(backend.EffectLevel(sound), 91, name + ": the volume set");
    SetEffectVolume(255, sound);
  }
  // Switches back to kShown before any reading, so the later cases draw and sound normally.
  SetFrameOutput(FrameOutput::kShown);
  for (const auto& c : cases) {
    const std::string name = "output " + std::to_string(static_cast<int>(c.output));
    if (backend.HasPixels()) {
      const Rgb shown = backend.Pixel(c.x, 30);
      // Checks only the pattern's corner pixel at each x, which is enough because the draws do not
      // overlap.
      check.Equal(shown == PatternAt(0, 0), c.drawn, name + ": the picture drawn");
    } else {
      bool found = false;
      for (const Backend::Drawn& drawn : backend.DrawnPictures()) found = found || drawn.x == c.x;
      check.Equal(found, c.drawn, name + ": the picture recorded");
    }
  }
}

void SoundLevelsAreKeptWithinTheirRange(Backend&, Check& check) {
  // The levels start at 100, 100 and false. Each number is clamped into 0..100 and the flag is
  // kept as given: {150, -20, true} is kept as {100, 0, true}. The case leaves {0, 0, true} set.
  check.Equal(GetSoundLevels(), (SoundLevels{100, 100, false}), "the game's own levels at the start");
  const struct {
    SoundLevels set, kept;
  } cases[] = {
      {{30, 60, false}, {30, 60, false}},
      {{150, -20, true}, {100, 0, true}},
      {{-1, 101, false}, {0, 100, false}},
      {{0, 0, true}, {0, 0, true}},
  };
  for (const auto& c : cases) {
    SetSoundLevels(c.set);
    check.Equal(GetSoundLevels(), c.kept, "levels kept");
  }
}

}  // namespace

const std::vector<Case>& Cases() {
  // A function-local static, built once on first use. Each name is its function's name, so a
  // failing case can be found by name.
  static const std::vector<Case> kCases = {
      {"PictureDrawnWhereAskedAndClippedAtTheEdge", PictureDrawnWhereAskedAndClippedAtTheEdge},
      {"AHandleBelowZeroDrawsNothing", AHandleBelowZeroDrawsNothing},
      {"AMissingFileLoadsAsAHandleThatDrawsNothing", AMissingFileLoadsAsAHandleThatDrawsNothing},
      {"ADataFolderStandsInForData", ADataFolderStandsInForData},
      {"HeldPadBitsStandInUntilReleased", HeldPadBitsStandInUntilReleased},
      {"ATapShorterThanAFrameIsReadOnce", ATapShorterThanAFrameIsReadOnce},
      {"KeysAndControllerInputsByName", KeysAndControllerInputsByName},
      {"ScriptedInputAnswersUntilEnded", ScriptedInputAnswersUntilEnded},
      {"VoicesAreTakenInTurn", VoicesAreTakenInTurn},
      {"TheVolumeLaw", TheVolumeLaw},
      {"TheFrameOutputGate", TheFrameOutputGate},
      {"SoundLevelsAreKeptWithinTheirRange", SoundLevelsAreKeptWithinTheirRange},
  };
  return kCases;
}

}  // namespace contract
