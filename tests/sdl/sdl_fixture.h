// Shared by the SDL backend's tests: a platform opened for each test, files
// written on the spot, and pixels read back from the back buffer.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"
#include "support/temp_dir.h"

namespace sdltest {

// Opens the platform before each test and closes it afterwards, so every test
// starts from a black back buffer, opaque drawing, no tint and empty tables;
// and puts the player's settings back to the game's own.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

using testsupport::TempDir;

struct Rgb {
  int red, green, blue;
};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

void PrintTo(const Rgb& colour, std::ostream* out);

// A 24-bit BMP whose every pixel comes from `colourAt`.
void WriteBmp(const std::string& path, int width, int height,
              const std::function<Rgb(int x, int y)>& colourAt);

// A 16-bit stereo 44.1 kHz WAV holding a tone of this length.
void WriteWav(const std::string& path, double seconds);

// A standard MIDI file (format 1) of a few piano notes, about two seconds long.
void WriteMidi(const std::string& path);

// The back buffer's pixel at (x, y).
Rgb ReadPixel(int x, int y);

// Each channel of `actual` within `tolerance` of `expected`.
::testing::AssertionResult ColourNear(const Rgb& actual, const Rgb& expected, int tolerance);

// Sets an environment variable, or unsets it for null, for one scope; then
// puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// While one exists, the loudest 16-bit sample the mixer puts out (its
// post-mix hook; one listener at a time).
class PeakListener {
 public:
  PeakListener();
  ~PeakListener();
  PeakListener(const PeakListener&) = delete;
  PeakListener& operator=(const PeakListener&) = delete;
  int Loudest() const;
};

}  // namespace sdltest
