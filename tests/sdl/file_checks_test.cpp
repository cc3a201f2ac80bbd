// The loaders' header checks: a table of whole files and of files whose
// headers promise more than they hold or more than the stated bounds, then
// the same refusals seen through LoadPicture, LoadPictureGrid,
// LoadEffectSound and PlayTune, and every file the game ships let through.
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sdl/file_checks.h"
#include "sdl_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using sdl_backend::EffectFileFits;
using sdl_backend::PictureFileFits;
using sdl_backend::TuneFileFits;

// Writes the low `count` bytes of value least significant first: 0x1234 with count 2 puts 0x34 at
// `at` and 0x12 after it. The caller must keep at + count within bytes.
void PutLittle(Bytes& bytes, std::size_t at, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The same, most significant first: 0x1234 with count 2 puts 0x12 at `at` and 0x34 after it.
void PutBig(Bytes& bytes, std::size_t at, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) {
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * (count - 1 - i)));
  }
}

// A whole 24-bit BMP with the usual 40-byte header; rows padded to 4 bytes.
Bytes Bmp(int width, int height, int depth = 24) {
  // Row length in bytes: bits a row rounded up to a multiple of 32. Bmp(24, 8) gives (576 + 31) /
  // 32 * 4 = 72; Bmp(33, 3, 1) gives (33 + 31) / 32 * 4 = 8.
  const std::size_t row = (static_cast<std::size_t>(width) * static_cast<std::size_t>(depth) + 31) / 32 * 4;
  // The pixel area is sized from the height's magnitude, since a negative height only means rows
  // stored top first.
  Bytes bytes(54 + row * static_cast<std::size_t>(height < 0 ? -height : height), 0x40);
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutLittle(bytes, 2, static_cast<std::uint32_t>(bytes.size()), 4);
  PutLittle(bytes, 6, 0, 4);
  // Pixels start at 54, the 14-byte file header plus the 40-byte info header written next.
  PutLittle(bytes, 10, 54, 4);
  PutLittle(bytes, 14, 40, 4);
  PutLittle(bytes, 18, static_cast<std::uint32_t>(width), 4);
  PutLittle(bytes, 22, static_cast<std::uint32_t>(height), 4);
  PutLittle(bytes, 26, 1, 2);
  PutLittle(bytes, 28, static_cast<std::uint32_t>(depth), 2);
  // Compression 0, none; cases edit this field to test run-length and unknown codings.
  PutLittle(bytes, 30, 0, 4);
  PutLittle(bytes, 34, static_cast<std::uint32_t>(bytes.size() - 54), 4);
  // The buffer was filled with 0x40 for the pixels, so the rest of the info header has to be
  // zeroed here.
  for (std::size_t at = 38; at < 54; ++at) bytes[at] = 0;
  return bytes;
}

// A whole 16-bit WAV of `frames` frames, with a LIST chunk before the data
// as some editors write.
Bytes Wav(int channels, int rate, std::uint32_t frames) {
  // Two bytes a sample: Wav(2, 22050, 2205) gives 2205 * 2 * 2 = 8820 data bytes, worked in 32-bit
  // unsigned arithmetic.
  const std::uint32_t dataBytes = frames * 2 * static_cast<std::uint32_t>(channels);
  // RIFF header 12, fmt chunk 24, LIST chunk 12 (8-byte header plus "INFO"), data header 8, then
  // the samples.
  Bytes bytes(12 + 24 + 12 + 8 + dataBytes, 0);
  const auto put = [&](std::size_t at, const char* text) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(text[i]);
  };
  put(0, "RIFF");
  // The RIFF size counts every byte after its own first 8.
  PutLittle(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8), 4);
  put(8, "WAVE");
  put(12, "fmt ");
  PutLittle(bytes, 16, 16, 4);
  PutLittle(bytes, 20, 1, 2);
  PutLittle(bytes, 22, static_cast<std::uint32_t>(channels), 2);
  PutLittle(bytes, 24, static_cast<std::uint32_t>(rate), 4);
  PutLittle(bytes, 28, static_cast<std::uint32_t>(rate * 2 * channels), 4);
  PutLittle(bytes, 32, static_cast<std::uint32_t>(2 * channels), 2);
  PutLittle(bytes, 34, 16, 2);
  // The LIST chunk's length of 4 covers only "INFO", which puts the data header at 48 and its
  // length field at 52.
  put(36, "LIST");
  PutLittle(bytes, 40, 4, 4);
  put(44, "INFO");
  put(48, "data");
  PutLittle(bytes, 52, dataBytes, 4);
  return bytes;
}
// Offsets in Wav's layout of the sample rate and the data length, for cases that rewrite one
// field.
constexpr std::size_t kWavRate = 24, kWavDataLength = 52;

// A standard MIDI file of `tracks` empty tracks.
Bytes Midi(int tracks) {
  // The header chunk is "MThd", a length of 6, format 1, the track count at offset 10 and a
  // division of 96.
  Bytes bytes(14, 0);
  const auto append = [&](const char* text) { bytes.insert(bytes.end(), text, text + 4); };
  bytes[0] = 'M', bytes[1] = 'T', bytes[2] = 'h', bytes[3] = 'd';
  PutBig(bytes, 4, 6, 4);
  PutBig(bytes, 8, 1, 2);
  PutBig(bytes, 10, static_cast<std::uint32_t>(tracks), 2);
  PutBig(bytes, 12, 96, 2);
  // Each track is "MTrk", a length of 4 and four bytes of events, so the first track's length
  // field sits at offset 18.
  for (int i = 0; i < tracks; ++i) {
    append("MTrk");
    const std::uint8_t track[] = {0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00};  // end of track
    bytes.insert(bytes.end(), std::begin(track), std::end(track));
  }
  return bytes;
}

// Takes the bytes by value, so editing a case never changes the shared base file other cases start
// from.
Bytes Edited(Bytes bytes, const std::function<void(Bytes&)>& edit) {
  edit(bytes);
  return bytes;
}

// One check run on one byte string, the answer it must give, and the name reported when it does
// not.
struct Case {
  const char* name;
  std::function<bool(const std::uint8_t*, std::size_t)> check;
  Bytes bytes;
  bool fits;
};

// Base files the edited cases start from: a 24 x 8 picture, a two-channel sound of 2205 frames and
// a two-track tune.
std::vector<Case> Cases() {
  const Bytes bmp = Bmp(24, 8);
  const Bytes wav = Wav(2, 22050, 2205);
  const Bytes midi = Midi(2);
  return {
      {"picture: whole", PictureFileFits, bmp, true},
      {"picture: stored top row first", PictureFileFits, Bmp(24, -8), true},
      {"picture: one bit a pixel", PictureFileFits, Bmp(33, 3, 1), true},
      {"picture: at the side bound", PictureFileFits, Bmp(4096, 1), true},
      {"picture: 65535 x 65535 in 630 bytes", PictureFileFits,
       Edited(Bmp(14, 14), [](Bytes& b) { PutLittle(b, 18, 65535, 4), PutLittle(b, 22, 65535, 4); }), false},
      {"picture: rows the file does not hold", PictureFileFits, Edited(bmp, [](Bytes& b) { b.resize(b.size() - 1); }),
       false},
      {"picture: a side over the bound", PictureFileFits, Bmp(4097, 1), false},
      {"picture: more pixels than the bound", PictureFileFits, Bmp(4096, 1025, 1), false},
      {"picture: tallest negative height", PictureFileFits,
       Edited(bmp, [](Bytes& b) { PutLittle(b, 22, 0x80000000u, 4); }), false},
      {"picture: no width", PictureFileFits, Edited(bmp, [](Bytes& b) { PutLittle(b, 18, 0, 4); }), false},
      {"picture: pixels said to start past the end", PictureFileFits,
       Edited(bmp, [](Bytes& b) { PutLittle(b, 10, 0xFFFFFF00u, 4); }), false},
      {"picture: run-length coded, more pixels than its bytes paint", PictureFileFits,
       Edited(Bmp(8, 8, 8), [](Bytes& b) { PutLittle(b, 30, 1, 4), PutLittle(b, 18, 4000, 4), PutLittle(b, 22, 1000, 4); }),
       false},
      {"picture: run-length coded, within its bytes", PictureFileFits,
       Edited(Bmp(8, 8, 8), [](Bytes& b) { PutLittle(b, 30, 1, 4); }), true},
      {"picture: an unknown compression", PictureFileFits, Edited(bmp, [](Bytes& b) { PutLittle(b, 30, 4, 4); }), false},
      {"picture: not a BMP", PictureFileFits, wav, false},
      {"picture: header cut short", PictureFileFits, Bytes(bmp.begin(), bmp.begin() + 20), false},

      {"effect: whole", EffectFileFits, wav, true},
      {"effect: 30 s at 8 kHz", EffectFileFits, Wav(1, 8000, 240000), true},
      {"effect: over 30 s", EffectFileFits, Wav(1, 8000, 240001), false},
      {"effect: data chunk past the end", EffectFileFits,
       Edited(wav, [](Bytes& b) { PutLittle(b, kWavDataLength, 0x7FFFFFF0u, 4); }), false},
      {"effect: cut short", EffectFileFits, Edited(wav, [](Bytes& b) { b.resize(b.size() / 2); }), false},
      {"effect: a rate of 1 Hz (44,100 times longer once mixed)", EffectFileFits,
       Edited(Wav(1, 8000, 100), [](Bytes& b) { PutLittle(b, kWavRate, 1, 4); }), false},
      {"effect: no channels", EffectFileFits, Edited(wav, [](Bytes& b) { PutLittle(b, 22, 0, 2); }), false},
      {"effect: nine channels", EffectFileFits, Wav(9, 22050, 10), false},
      {"effect: data before its format", EffectFileFits,
       Edited(wav, [](Bytes& b) { b[12] = 'x'; }), false},
      {"effect: not a WAV", EffectFileFits, midi, false},

      {"tune: whole", TuneFileFits, midi, true},
      {"tune: more tracks announced than follow", TuneFileFits, Edited(midi, [](Bytes& b) { PutBig(b, 10, 3, 2); }),
       false},
      {"tune: a track past the end", TuneFileFits, Edited(midi, [](Bytes& b) { PutBig(b, 18, 0x7FFFFFFFu, 4); }), false},
      {"tune: cut in the middle of a chunk header", TuneFileFits,
       Edited(midi, [](Bytes& b) { b.resize(b.size() - 10); }), false},
      {"tune: over the bound", TuneFileFits,
       Edited(midi, [](Bytes& b) {
         // Appends a chunk whose length equals the bound, followed by that many bytes, so every
         // chunk is whole and only the size bound can refuse the file.
         const std::uint32_t length = static_cast<std::uint32_t>(sdl_backend::kMostTuneFileBytes);
         b.insert(b.end(), {'J', 'U', 'N', 'K', 0, 0, 0, 0});
         PutBig(b, b.size() - 4, length, 4);
         b.resize(b.size() + length);
       }),
       false},
      {"tune: no tracks", TuneFileFits, Midi(0), false},
  };
}

// Each case prints its name when it fails, and the loop goes on, so one run reports every wrong
// answer.
TEST(FileChecks, HeadersAreMeasuredAgainstTheFileAndTheBounds) {
  for (const Case& c : Cases()) {
    EXPECT_EQ(c.check(c.bytes.data(), c.bytes.size()), c.fits) << c.name;
  }
  // A null pointer with a zero length must be refused, not read.
  EXPECT_FALSE(PictureFileFits(nullptr, 0));
  EXPECT_FALSE(EffectFileFits(nullptr, 0));
  EXPECT_FALSE(TuneFileFits(nullptr, 0));
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
Bytes Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FileChecks, EveryShippedFilePasses) {
  int checked = 0;
  // Lists only the top level of the source tree's data directory.
  for (const auto& entry : std::filesystem::directory_iterator(std::string(CORVANET_SOURCE_DIR) + "/data")) {
    const std::string ending = entry.path().extension().string();
    // The tunes' recordings are streamed by the mixer a page at a time, and
    // no page can claim more than 64 kB: there is no header to measure.
    if (ending == ".ogg") continue;
    const Bytes bytes = Slurp(entry.path());
    SCOPED_TRACE(entry.path().filename().string());
    // Anything that is neither .bmp nor .wav is checked as a tune, so any other kind of file
    // placed there must pass TuneFileFits.
    const auto check = ending == ".bmp" ? PictureFileFits : ending == ".wav" ? EffectFileFits : TuneFileFits;
    EXPECT_TRUE(check(bytes.data(), bytes.size()));
    ++checked;
  }
  // Stops an empty or missing directory from letting the test pass having checked nothing.
  EXPECT_GT(checked, 0);
}

// ru_maxrss is the peak resident size of this process, in kilobytes on Linux; it only ever grows.
long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Writes the damaged files into a temporary directory that lasts as long as the fixture.
class LoaderRefusals : public sdltest::PlatformTest {
 protected:
  sdltest::TempDir dir_;
  // The unnamed ofstream is destroyed at the end of the statement, so the file is written out and
  // closed before its path is returned.
  std::string Write(const char* name, const Bytes& bytes) {
    const std::string path = dir_.File(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
};

// The fuzzer's 630-byte picture claiming 65535 x 65535 pixels once cost
// gigabytes and half a minute; now each loader refuses it, and its kin, before
// SDL allocates, and the process's peak memory does not move by more than the
// small files themselves.
TEST_F(LoaderRefusals, DamagedHeadersLoadNothingAndCostNoMemory) {
  const std::string huge = std::string(CORVANET_SOURCE_DIR) + "/fuzz/corpus/sdl_assets/bmp_huge_dimensions";
  // A rate of 1 Hz on an otherwise whole file, which EffectFileFits refuses.
  const std::string slowWav = Write("slow.wav", Edited(Wav(2, 44100, 20000), [](Bytes& b) { PutLittle(b, kWavRate, 1, 4); }));
  // A one-track tune whose track length claims 0x7FFFFFFF bytes.
  const std::string longTrack = Write("long.mid", Edited(Midi(1), [](Bytes& b) { PutBig(b, 18, 0x7FFFFFFFu, 4); }));
  // Taken after the files are built, so their own bytes do not count; any growth from here comes
  // from the loaders.
  const long before = PeakRssKb();

  EXPECT_EQ(LoadPicture(huge.c_str()), -1);
  // Seeded with 7 so the loop below can tell that a refused grid wrote -1 into all six slots.
  PictureHandle tiles[6] = {7, 7, 7, 7, 7, 7};
  EXPECT_EQ(LoadPictureGrid(huge.c_str(), 6, 3, 2, 32, 32, tiles), -1);
  for (PictureHandle tile : tiles) EXPECT_EQ(tile, -1);
  EXPECT_EQ(LoadEffectSound(slowWav.c_str(), 3), -1);
  // PlayTune returns nothing, so a refusal shows only as no tune playing afterwards.
  PlayTune(longTrack.c_str(), TunePlay::kLoop);
  EXPECT_FALSE(sdl_backend::TunePlaying());

  // 4 * 1024 KiB allows 4 MiB of growth at the peak.
  EXPECT_LT(PeakRssKb() - before, 4 * 1024) << "KiB more at the peak";

  // The same kinds of file, whole, still load.
  EXPECT_GE(LoadPicture(Write("whole.bmp", Bmp(64, 64)).c_str()), 0);
  // Whole files of the same kinds still load, so the refusals above come from the damaged headers.
  EXPECT_GE(LoadEffectSound(Write("whole.wav", Wav(2, 44100, 4410)).c_str(), 3), 0);
}

}  // namespace
