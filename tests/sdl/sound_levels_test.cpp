// The player's sound levels, heard in what the mixer puts out: effects and
// tunes each scaled on their own, and the mute over both.
#include <cmath>
#include <string>

#include "sdl_fixture.h"

namespace {

class SdlSoundLevels : public sdltest::PlatformTest {
 protected:
  void SetUp() override {
    sdltest::PlatformTest::SetUp();
    ASSERT_TRUE(sdl_backend::SoundIsOpen());
    sdltest::WriteWav(dir_.File("tone.wav"), 3.0);
    sdltest::WriteMidi(dir_.File("tune.mid"));
    tone_ = LoadEffectSound(dir_.File("tone.wav").c_str(), 3);
    ASSERT_GE(tone_, 0);
  }

  // The loudest sample the mixer puts out over the next `ms` milliseconds.
  static int Loudest(int ms) {
    const sdltest::PeakListener mix;
    SDL_Delay(static_cast<Uint32>(ms));
    return mix.Loudest();
  }

  // The tone alone on the effects' side, however many voices sounded before.
  void PlayTone() {
    Mix_HaltChannel(-1);
    PlayEffect(tone_);
  }
  void PlayTuneLooping() { PlayTune(dir_.File("tune.mid").c_str(), TunePlay::kLoop); }

  sdltest::TempDir dir_;
  SoundHandle tone_ = -1;
};

double Decibels(int level, int reference) { return 20.0 * std::log10(double(level) / reference); }

// The synthesiser lets a tune's reverberation die away over half a second or
// so, and dithers its output by a step either way even at no gain.
constexpr int kTailMs = 1000;
constexpr int kDither = 2;

TEST_F(SdlSoundLevels, EffectsLevelScalesTheEffects) {
  PlayTone();
  const int full = Loudest(200);
  ASSERT_GT(full, 1000);
  struct Case {
    int level;
    double decibels;
  };
  for (const Case& c : {Case{50, -6.0}, Case{25, -12.0}, Case{10, -20.0}}) {
    SetSoundLevels({100, c.level, false});
    PlayTone();
    EXPECT_NEAR(Decibels(Loudest(200), full), c.decibels, 0.8) << "effects at " << c.level;
  }
  SetSoundLevels({100, 0, false});
  PlayTone();
  EXPECT_EQ(Loudest(200), 0);
}

TEST_F(SdlSoundLevels, MusicAtNoughtIsSilentWhileEffectsSound) {
  PlayTuneLooping();
  ASSERT_GT(Loudest(600), 500) << "the tune is heard at its own level";

  SetSoundLevels({0, 100, false});
  Loudest(kTailMs);
  EXPECT_LE(Loudest(400), kDither) << "the tune is silent";
  PlayTone();
  EXPECT_GT(Loudest(200), 1000) << "effects still sound";
  EXPECT_TRUE(sdl_backend::TunePlaying()) << "the tune plays on, unheard";
}

TEST_F(SdlSoundLevels, MuteSilencesBothAndUnmuteBringsThemBack) {
  PlayTuneLooping();
  PlayTone();
  ASSERT_GT(Loudest(300), 1000);

  SetSoundLevels({100, 100, true});
  Loudest(kTailMs);
  PlayTone();
  EXPECT_LE(Loudest(400), kDither);
  EXPECT_EQ(GetSoundLevels().mute, true);

  SetSoundLevels({100, 100, false});
  PlayTone();
  EXPECT_GT(Loudest(300), 1000);
}

TEST_F(SdlSoundLevels, LevelsOutsideTheRangeTakeTheNearerEnd) {
  SetSoundLevels({150, -20, false});
  const SoundLevels levels = GetSoundLevels();
  EXPECT_EQ(levels.music, 100);
  EXPECT_EQ(levels.effects, 0);
}

TEST_F(SdlSoundLevels, LevelsSetBeforeTheWindowOpensHold) {
  ShutdownPlatform();
  SetSoundLevels({100, 50, false});
  ASSERT_EQ(InitPlatform(), 0);
  tone_ = LoadEffectSound(dir_.File("tone.wav").c_str(), 3);
  PlayTone();
  const int half = Loudest(200);
  SetSoundLevels({100, 100, false});
  PlayTone();
  EXPECT_NEAR(Decibels(half, Loudest(200)), -6.0, 0.8);
}

}  // namespace
