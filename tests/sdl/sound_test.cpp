// Effects on their own voices, effect volume, and MIDI tunes, on SDL's dummy
// audio driver (which mixes in real time but plays nowhere).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "sdl_fixture.h"

namespace {

using sdl_backend::EffectChannel;

class SdlSound : public sdltest::PlatformTest {
 protected:
  void SetUp() override {
    sdltest::PlatformTest::SetUp();
    ASSERT_TRUE(sdl_backend::SoundIsOpen()) << "the dummy audio driver should open";
  }

  sdltest::TempDir dir_;
};

// Channels halted, in order; the mixer reports a halt on the halting thread,
// and a natural end (not expected here) on its own.
std::mutex haltedLock;
std::vector<int> halted;
void SDLCALL RecordHalt(int channel) {
  const std::lock_guard<std::mutex> hold(haltedLock);
  halted.push_back(channel);
}
std::vector<int> Halted() {
  const std::lock_guard<std::mutex> hold(haltedLock);
  return halted;
}

TEST_F(SdlSound, VoicesTakeTurnsAndTheFourthStartCutsTheOldest) {
  const std::string path = dir_.File("long.wav");
  sdltest::WriteWav(path, 3.0);  // outlasts the test, so no voice ends by itself
  const SoundHandle shot = LoadEffectSound(path.c_str(), 3);
  const SoundHandle other = LoadEffectSound(path.c_str(), 3);
  ASSERT_GE(shot, 0);
  ASSERT_GE(other, 0);

  const int voices[3] = {EffectChannel(shot, 0), EffectChannel(shot, 1), EffectChannel(shot, 2)};
  for (int voice = 0; voice < 3; ++voice) {
    EXPECT_GE(voices[voice], 0);
    for (int its = 0; its < 3; ++its) {
      EXPECT_NE(voices[voice], EffectChannel(other, its)) << "effects must not share voices";
      if (its != voice) {
        EXPECT_NE(voices[voice], voices[its]);
      }
    }
  }
  EXPECT_EQ(EffectChannel(shot, 3), -1);

  {
    const std::lock_guard<std::mutex> hold(haltedLock);
    halted.clear();
  }
  Mix_ChannelFinished(RecordHalt);
  for (int start = 0; start < 3; ++start) {
    PlayEffect(shot);
    for (int voice = 0; voice < 3; ++voice) {
      EXPECT_EQ(Mix_Playing(voices[voice]) != 0, voice <= start) << "start " << start;
    }
  }
  EXPECT_TRUE(Halted().empty()) << "three copies sound together";

  PlayEffect(shot);
  EXPECT_EQ(Halted(), std::vector<int>{voices[0]});
  EXPECT_NE(Mix_Playing(voices[0]), 0) << "the oldest voice starts again";
  PlayEffect(shot);
  EXPECT_EQ(Halted(), (std::vector<int>{voices[0], voices[1]}));
  for (int its = 0; its < 3; ++its) EXPECT_EQ(Mix_Playing(EffectChannel(other, its)), 0);
  Mix_ChannelFinished(nullptr);
}

TEST_F(SdlSound, VolumeFollowsTheAttenuationScale) {
  const std::string path = dir_.File("short.wav");
  sdltest::WriteWav(path, 0.1);
  const SoundHandle sound = LoadEffectSound(path.c_str(), 3);
  ASSERT_GE(sound, 0);

  struct Case {
    int volume, mixerLevel;
  };
  // 128 is -2.99 dB, a gain of 0.709; 1 is -24.06 dB, a gain of 0.0627.
  // 133 is -2.8269 dB exactly, which would give 92; cut to -2.82 dB it gives 93.
  for (const Case& c : {Case{0, 0}, Case{-5, 0}, Case{1, 8}, Case{128, 91}, Case{133, 93},
                        Case{255, 128}, Case{300, 128}}) {
    for (int voice = 0; voice < 3; ++voice) Mix_Volume(EffectChannel(sound, voice), 77);
    SetEffectVolume(c.volume, sound);
    for (int voice = 0; voice < 3; ++voice) {
      EXPECT_EQ(Mix_Volume(EffectChannel(sound, voice), -1), c.mixerLevel)
          << "volume " << c.volume << ", voice " << voice;
    }
  }
}

TEST_F(SdlSound, UnreadableEffectsGiveSilentHandles) {
  const std::string junk = dir_.File("junk.wav");
  FILE* file = std::fopen(junk.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("RIFF, but nothing more", file);
  std::fclose(file);

  for (const std::string& path : {dir_.File("missing.wav"), junk}) {
    const SoundHandle sound = LoadEffectSound(path.c_str(), 3);
    EXPECT_EQ(sound, -1) << path;
    PlayEffect(sound);
    SetEffectVolume(100, sound);
  }
  PlayEffect(12345);
  EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(SdlSound, MidiTuneIsHeard) {
  const std::string path = dir_.File("tune.mid");
  sdltest::WriteMidi(path);
  {
    const sdltest::PeakListener mix;
    PlayTune(path.c_str(), TunePlay::kOnce);
    EXPECT_TRUE(sdl_backend::TunePlaying());

    // The synthesiser starts within a buffer or two; the limit is only for a
    // machine that is very busy.
    const Uint64 giveUpAt = SDL_GetTicks64() + 10000;
    while (mix.Loudest() < 500 && SDL_GetTicks64() < giveUpAt) SDL_Delay(10);
    EXPECT_GE(mix.Loudest(), 500);
  }

  StopTune();
  EXPECT_FALSE(sdl_backend::TunePlaying());
  {
    // Cut at once, echo and all, as if the synthesiser had gone with it: after
    // a buffer or two the mixer adds nothing at all.
    SDL_Delay(100);
    const sdltest::PeakListener after;
    SDL_Delay(300);
    EXPECT_EQ(after.Loudest(), 0);
  }
  StopTune();  // nothing left to stop
}

TEST_F(SdlSound, UnplayableTuneReplacesThePlayingOneWithSilence) {
  const std::string tune = dir_.File("tune.mid");
  sdltest::WriteMidi(tune);
  PlayTune(tune.c_str(), TunePlay::kLoop);
  ASSERT_TRUE(sdl_backend::TunePlaying());

  PlayTune(dir_.File("missing.mid").c_str(), TunePlay::kLoop);
  EXPECT_FALSE(sdl_backend::TunePlaying());
}

// A damaged tune is refused before it reaches the synthesiser, which would
// otherwise retry it for ever on the audio thread and freeze the next call into
// the mixer: cut short, garbled, a sound effect in its place, a header that
// announces more tracks than follow, a chunk running past the end.
TEST_F(SdlSound, DamagedTunesAreNotPlayedAndNothingFreezes) {
  const std::string whole = dir_.File("whole.mid");
  sdltest::WriteMidi(whole);
  std::FILE* in = std::fopen(whole.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::string bytes(4096, '\0');
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
  std::fclose(in);
  ASSERT_GT(bytes.size(), 40u);

  std::string garbled = bytes;
  for (std::size_t i = 0; i < garbled.size(); i += 3) garbled[i] = static_cast<char>(i * 37 + 11);
  std::string moreTracks = bytes;
  moreTracks[11] = 3;  // three tracks announced, two present
  std::string longChunk = bytes;
  longChunk[14 + 7] = static_cast<char>(0x7F);  // the first track's length far past the end
  const struct {
    const char* name;
    std::string contents;
  } cases[] = {
      {"half", bytes.substr(0, bytes.size() / 2)},
      {"header only", bytes.substr(0, 14)},
      {"garbled", garbled},
      {"a wave file", "RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x00\x00"
                      "\x44\xac\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00data\x00\x00\x00\x00"},
      {"more tracks announced", moreTracks},
      {"chunk past the end", longChunk},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File("damaged.mid");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(c.contents.data(), 1, c.contents.size(), out);
    std::fclose(out);
    PlayTune(path.c_str(), TunePlay::kLoop);
    EXPECT_FALSE(sdl_backend::TunePlaying());
    SDL_Delay(50);
    StopTune();
  }
  // The whole file still plays after all that.
  PlayTune(whole.c_str(), TunePlay::kLoop);
  EXPECT_TRUE(sdl_backend::TunePlaying());
  StopTune();
}

// SDL_SOUNDFONTS may name several files separated by ';', as the mixer took
// it: one missing among them does not leave the tunes silent.
TEST(SdlSoundFonts, AListWithAMissingFontStillPlays) {
  constexpr const char* kFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (SDL_RWops* font = SDL_RWFromFile(kFont, "rb")) {
    SDL_RWclose(font);
  } else {
    GTEST_SKIP() << kFont << " is not installed";
  }
  const std::string list = std::string("/nowhere/missing.sf2;") + kFont;
  const sdltest::ScopedEnv fonts("SDL_SOUNDFONTS", list.c_str());
  ASSERT_EQ(InitPlatform(), 0);
  sdltest::TempDir dir;
  const std::string path = dir.File("tune.mid");
  sdltest::WriteMidi(path);
  {
    const sdltest::PeakListener mix;
    PlayTune(path.c_str(), TunePlay::kOnce);
    const Uint64 giveUpAt = SDL_GetTicks64() + 10000;
    while (mix.Loudest() < 500 && SDL_GetTicks64() < giveUpAt) SDL_Delay(10);
    EXPECT_GE(mix.Loudest(), 500);
  }
  ShutdownPlatform();
}

TEST(SdlSoundFonts, DebianGeneralMidiFontIsChosenWhenNoneIsNamed) {
  constexpr const char* kDebianFont = "/usr/share/sounds/sf2/default-GM.sf2";
  if (SDL_RWops* font = SDL_RWFromFile(kDebianFont, "rb")) {
    SDL_RWclose(font);
  } else {
    GTEST_SKIP() << kDebianFont << " is not installed";
  }
  const char* named = std::getenv("SDL_SOUNDFONTS");
  const bool wasNamed = named != nullptr;
  const std::string saved = wasNamed ? named : "";

  struct Case {
    const char* environment;  // null: unset
    std::string expected;
  };
  for (const Case& c : {Case{nullptr, kDebianFont}, Case{"/somewhere/own.sf2", "/somewhere/own.sf2"}}) {
    if (c.environment != nullptr) {
      setenv("SDL_SOUNDFONTS", c.environment, 1);
    } else {
      unsetenv("SDL_SOUNDFONTS");
    }
    ASSERT_EQ(InitPlatform(), 0);
    const char* chosen = sdl_backend::ChosenSoundFont();
    EXPECT_EQ(chosen != nullptr ? std::string(chosen) : "", c.expected);
    ShutdownPlatform();
  }

  if (wasNamed) {
    setenv("SDL_SOUNDFONTS", saved.c_str(), 1);
  } else {
    unsetenv("SDL_SOUNDFONTS");
  }
}

}  // namespace
