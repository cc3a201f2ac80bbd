// One run of the real game as a player has it: its own X server, a working
// folder holding a copy of data/, the mixed sound captured by SDL's disk audio
// driver, and the window found and given the keyboard.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/audio_capture.h"
#include "e2e/picture.h"
#include "e2e/x_server.h"
#include "record_text.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace e2e {

inline constexpr const char* kCaption = "Corvanet ver1.03";

// "レコード.txt", as the file system names it.
using testsupport::kRecordName;

// Levels of the game's mixed sound. The mixer gives exact zeros when nothing
// plays; the tune alone stays around an RMS of 2000, far above the audible
// mark. An effect that plays correlates with the mix at 0.5 and more; where it
// does not, the best match anywhere stays near 0.
inline constexpr int kSilentPeak = 16;
inline constexpr double kAudibleRms = 200.0;
inline constexpr double kPlaying = 0.4;
inline constexpr double kNotPlaying = 0.25;
// The gain at which the mixer adds an effect's samples at the player's full
// effects level: the game's effect volume (128 of 255, 2.99 dB down: 91 of
// the mixer's 128) on the effects' half-level side of the mix (64 of 128).
// Where the effect does not play, the best fit of its waveform stays under a
// tenth of that.
inline constexpr double kEffectGain = 91.0 / 128.0 * 64.0 / 128.0;

// The samples of one of the game's sound effects, by file name.
std::vector<double> GameEffect(const std::string& name);

// The environment the game runs in on `display`, its sound going to `soundFile`.
std::vector<std::string> GameEnvironment(const std::string& display, const std::string& soundFile);

class GameRun : public ::testing::Test {
 protected:
  // The X server's screen is 640 x 480 unless a test needs more room.
  explicit GameRun(int screenWidth = 640, int screenHeight = 480);

  // What the game is started with after its name.
  virtual std::vector<std::string> GameArguments() const { return {}; }
  // Set in its environment besides the display and the sound ("NAME=value").
  virtual std::vector<std::string> GameExtraEnvironment() const { return {}; }
  void SetUp() override;
  // Starts the game (again, after it has ended) in the same folder and
  // gives its window the keyboard, as SetUp does.
  void StartGame();

  // A screenshot the test cannot go on without.
  Image Shot() const;

  // Takes screenshots until `shows` holds for one (returned), or `limit`
  // passes (the last one is returned, and `shown` says which).
  Image WaitForScreen(const std::function<bool(const Image&)>& shows, bool& shown,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

  // Waits until the screen has changed `count` times, each change a frame
  // drawn after the one before (the clouds move in every frame, in every
  // scene); false if the game stood still instead.
  bool WaitForFrames(int count) const;

  // Holds the keys down until the screen shows what they should bring about
  // (or `limit` passes), then lets go and waits until a frame has seen them
  // up. A press of fixed length can fall between two frames when the
  // machine is busy and the game runs slow, and so can the gap between two
  // presses; holding on until the effect shows, and waiting out the release,
  // cannot.
  Image HoldUntil(const std::vector<std::string>& keys,
                  const std::function<bool(const Image&)>& shows, bool& shown,
                  std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

  // Holds the keys down until the game ends, then lets go; the exit code, or
  // -1 (and the game killed) if it did not end within `limit`.
  int HoldUntilEnd(const std::vector<std::string>& keys,
                   std::chrono::milliseconds limit = std::chrono::seconds(20));

  // Waits for the game to end; the exit code, or -1 (and the game killed) if
  // it did not end within `limit`.
  int ExitCode(std::chrono::milliseconds limit = std::chrono::seconds(20));

  // Waits until the title screen is up (the window shows the first frames).
  void WaitForTitle();

  std::filesystem::path Folder() const { return folder_; }
  // $XDG_CONFIG_HOME/corvanet: a folder of the test's own, so that no run
  // reads or writes the settings of whoever runs the tests.
  std::filesystem::path ConfigFolder() const { return scratch.path() / "config" / "corvanet"; }
  // What the game wrote on standard error so far.
  std::string ErrorOutput() const;
  std::filesystem::path RecordFile() const { return folder_ / kRecordName; }

  testsupport::TempDir scratch;
  XServer x;
  AudioCapture sound;
  testsupport::Child game;
  WindowId window = 0;

 private:
  std::filesystem::path folder_;
};

}  // namespace e2e
