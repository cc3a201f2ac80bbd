// The thirteen sound effects the game loads, as the generator makes them from
// assets/sounds/: each a clean 16-bit mono WAV at 44.1 kHz, at a sane level
// and length for the moment it plays, and with the character that moment asks
// for. Nobody listens to these in a test run, so the figures have to do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "assetgen/assetgen.h"
#include "sound_wav_check.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Effect {
  const char* file;
  double shortest, longest;  // seconds
};

// The game's effects and how long each may last for its moment.
const Effect kEffects[] = {
    {"cursor33.wav", 0.4, 0.6},  // a game starts: a chime
    {"puu21.wav", 0.06, 0.15},   // the charge reaches a level: a blip
    {"push28.wav", 0.03, 0.1},   // a single arrow: a tap
    {"puu39.wav", 0.12, 0.35},   // the lance: a zap
    {"pyoro21.wav", 0.2, 0.5},   // the spread: a whoosh
    {"puu51.wav", 0.6, 0.9},     // the beam: big and heavy
    {"puu35.wav", 0.04, 0.15},   // an enemy fires, over and over
    {"puu64.wav", 0.03, 0.12},   // a hit on an enemy, in runs
    {"power34.wav", 0.8, 1.2},   // an extra life: a fanfare
    {"power37.wav", 0.8, 1.2},   // the stage rises: a sting
    {"puu08.wav", 0.4, 0.65},    // a life lost
    {"coin03.wav", 0.08, 0.15},  // a coin, in rapid runs
    {"puu46.wav", 1.0, 1.5},     // the last life lost
};

class SoundEffects : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<testsupport::TempDir>();
    ASSERT_TRUE(
        assetgen::WriteSounds(fs::path(CORVANET_SOURCE_DIR) / "assets", folder_->path(), error_))
        << error_;
    for (const auto& entry : fs::directory_iterator(folder_->path())) {
      soundcheck::Wav wav;
      std::string why;
      const std::string name = entry.path().filename().string();
      if (soundcheck::ParseWav(testsupport::Slurp(entry.path().string()), wav, why)) {
        wavs_[name] = wav;
      } else {
        bad_[name] = why;
      }
    }
  }
  static void TearDownTestSuite() {
    wavs_.clear();
    bad_.clear();
    folder_.reset();
  }

  // The parsed file; an empty one (which fails every check) if it is missing.
  static const soundcheck::Wav& Get(const std::string& file) { return wavs_[file]; }

  static std::unique_ptr<testsupport::TempDir> folder_;
  static std::string error_;
  static std::map<std::string, soundcheck::Wav> wavs_;
  static std::map<std::string, std::string> bad_;
};

std::unique_ptr<testsupport::TempDir> SoundEffects::folder_;
std::string SoundEffects::error_;
std::map<std::string, soundcheck::Wav> SoundEffects::wavs_;
std::map<std::string, std::string> SoundEffects::bad_;

double Energy(const soundcheck::Wav& wav) {
  double sum = 0.0;
  for (const std::int16_t sample : wav.samples) sum += static_cast<double>(sample) * sample;
  return sum / wav.rate;
}

double Brightness(const soundcheck::Wav& wav) {
  return soundcheck::CrossingRate(wav.samples, wav.rate, 0.0, soundcheck::Seconds(wav));
}

// The crossing rate of the first or last third: how high the sound is there.
double Third(const soundcheck::Wav& wav, int third) {
  const double length = soundcheck::Seconds(wav);
  return soundcheck::CrossingRate(wav.samples, wav.rate, third * length / 3,
                                  (third + 1) * length / 3);
}

TEST_F(SoundEffects, EveryEffectIsMono16BitPcmAt44100) {
  std::set<std::string> expected;
  for (const Effect& effect : kEffects) expected.insert(effect.file);
  std::set<std::string> made;
  for (const auto& [name, wav] : wavs_) made.insert(name);
  for (const auto& [name, why] : bad_) ADD_FAILURE() << name << ": " << why;
  EXPECT_EQ(made, expected);

  for (const Effect& effect : kEffects) {
    const soundcheck::Wav& wav = Get(effect.file);
    EXPECT_EQ(wav.format, 1u) << effect.file;
    EXPECT_EQ(wav.channels, 1u) << effect.file;
    EXPECT_EQ(wav.rate, 44100u) << effect.file;
    EXPECT_EQ(wav.bits, 16u) << effect.file;
    EXPECT_EQ(wav.blockAlign, 2u) << effect.file;
    EXPECT_EQ(wav.byteRate, 88200u) << effect.file;
  }
}

TEST_F(SoundEffects, EachLastsAsLongAsItsMomentAllows) {
  for (const Effect& effect : kEffects) {
    const double seconds = soundcheck::Seconds(Get(effect.file));
    EXPECT_GE(seconds, effect.shortest) << effect.file;
    EXPECT_LE(seconds, effect.longest) << effect.file;
  }
}

TEST_F(SoundEffects, EachPeaksBetweenMinusThreeAndMinusOneDbfsAndIsHeard) {
  for (const Effect& effect : kEffects) {
    const soundcheck::Wav& wav = Get(effect.file);
    const double peak = soundcheck::PeakDbfs(wav.samples);
    EXPECT_LE(peak, -1.0) << effect.file;
    EXPECT_GE(peak, -3.1) << effect.file;
    EXPECT_GE(soundcheck::RmsDbfs(wav.samples), -24.0) << effect.file;
  }
}

TEST_F(SoundEffects, EachStartsAndEndsWithoutAClick) {
  for (const Effect& effect : kEffects) {
    const soundcheck::Wav& wav = Get(effect.file);
    ASSERT_GT(wav.samples.size(), 100u) << effect.file;
    EXPECT_LE(std::abs(wav.samples.front()), 16) << effect.file;
    EXPECT_LE(std::abs(wav.samples.back()), 16) << effect.file;
    // The first and last half millisecond are still on their way up or
    // down: a ramp, not a step.
    const int quarter = soundcheck::LargestIn(wav.samples, 0, wav.samples.size()) / 4;
    const std::size_t halfMs = wav.rate / 2000;
    EXPECT_LE(soundcheck::LargestIn(wav.samples, 0, halfMs), quarter) << effect.file;
    EXPECT_LE(soundcheck::LargestIn(wav.samples, wav.samples.size() - halfMs, wav.samples.size()),
              quarter)
        << effect.file;
  }
}

TEST_F(SoundEffects, ReleaseSoundsGrowInWeightWithTheCharge) {
  const char* const order[] = {"push28.wav", "puu39.wav", "pyoro21.wav", "puu51.wav"};
  for (int i = 1; i < 4; ++i) {
    const soundcheck::Wav& lighter = Get(order[i - 1]);
    const soundcheck::Wav& heavier = Get(order[i]);
    EXPECT_LT(soundcheck::Seconds(lighter), soundcheck::Seconds(heavier)) << order[i];
    EXPECT_LT(Energy(lighter) * 1.3, Energy(heavier)) << order[i];
  }
}

TEST_F(SoundEffects, LossesFallAndTheLastIsLongerAndLower) {
  for (const char* file : {"puu08.wav", "puu46.wav"}) {
    EXPECT_LT(Third(Get(file), 2) * 2.0, Third(Get(file), 0)) << file << " should fall";
  }
  const soundcheck::Wav& life = Get("puu08.wav");
  const soundcheck::Wav& last = Get("puu46.wav");
  EXPECT_GT(soundcheck::Seconds(last), 2.0 * soundcheck::Seconds(life));
  EXPECT_LT(Third(last, 2), Third(life, 2));
}

TEST_F(SoundEffects, FanfareRises) {
  EXPECT_GT(Third(Get("power34.wav"), 2), 1.4 * Third(Get("power34.wav"), 0));
}

TEST_F(SoundEffects, OfTheSoundsThatComeInRunsEnemyFireIsTheDullestAndTheCoinTheBrightest) {
  const double fire = Brightness(Get("puu35.wav"));
  const double coin = Brightness(Get("coin03.wav"));
  for (const char* other : {"puu64.wav", "puu21.wav", "push28.wav"}) {
    EXPECT_LT(fire * 2.0, Brightness(Get(other))) << other;
    EXPECT_GT(coin, Brightness(Get(other)) * 1.3) << other;
  }
  // And the enemy fire is kept at the quiet end of the allowed peaks.
  EXPECT_LE(soundcheck::PeakDbfs(Get("puu35.wav").samples), -2.9);
}

// Two effects of much the same length and brightness would be hard to tell
// apart in the heat of play.
TEST_F(SoundEffects, NoTwoAreAlikeInBothLengthAndBrightness) {
  for (std::size_t i = 0; i < std::size(kEffects); ++i) {
    for (std::size_t j = i + 1; j < std::size(kEffects); ++j) {
      const soundcheck::Wav& a = Get(kEffects[i].file);
      const soundcheck::Wav& b = Get(kEffects[j].file);
      const auto apart = [](double x, double y) { return std::abs(x - y) > 0.15 * std::max(x, y); };
      EXPECT_TRUE(apart(soundcheck::Seconds(a), soundcheck::Seconds(b)) ||
                  apart(Brightness(a), Brightness(b)))
          << kEffects[i].file << " and " << kEffects[j].file;
    }
  }
}

}  // namespace
