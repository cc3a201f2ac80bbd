// The game's own sound effects in data/, loaded as the game loads them at
// start-up: all thirteen, three voices each, volume 128, and every one taken
// in by the mixer whole.
#include <set>
#include <string>
#include <vector>

#include "sdl_fixture.h"

namespace {

using sdl_backend::EffectChannel;

// In the order the game loads them.
constexpr const char* kEffectFiles[] = {
    "cursor33.wav", "puu21.wav",  "puu51.wav", "pyoro21.wav", "puu39.wav",
    "push28.wav",   "puu35.wav",  "puu64.wav", "power34.wav", "power37.wav",
    "puu08.wav",    "coin03.wav", "puu46.wav",
};

class SoundAssets : public sdltest::PlatformTest {
 protected:
  void SetUp() override {
    sdltest::PlatformTest::SetUp();
    ASSERT_TRUE(sdl_backend::SoundIsOpen()) << "the dummy audio driver should open";
  }
};

TEST_F(SoundAssets, EveryEffectLoadsOnVoicesOfItsOwnAndPlaysWhole) {
  int rate = 0;
  Uint16 format = 0;
  int channels = 0;
  ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0) << Mix_GetError();
  const int bytesPerFrame = SDL_AUDIO_BITSIZE(format) / 8 * channels;

  std::set<int> voices;
  for (const char* file : kEffectFiles) {
    const std::string path = std::string(CORVANET_SOURCE_DIR) + "/data/" + file;

    // SDL's own WAV reader sees what the generator meant to write.
    SDL_AudioSpec header{};
    Uint8* buffer = nullptr;
    Uint32 bytes = 0;
    ASSERT_NE(SDL_LoadWAV(path.c_str(), &header, &buffer, &bytes), nullptr)
        << path << ": " << SDL_GetError();
    SDL_FreeWAV(buffer);
    EXPECT_EQ(header.freq, 44100) << file;
    EXPECT_EQ(header.format, AUDIO_S16LSB) << file;
    EXPECT_EQ(header.channels, 1) << file;

    const SoundHandle sound = LoadEffectSound(path.c_str(), 3);
    ASSERT_GE(sound, 0) << path;
    SetEffectVolume(128, sound);
    for (int voice = 0; voice < 3; ++voice) {
      const int channel = EffectChannel(sound, voice);
      EXPECT_GE(channel, 0) << file;
      voices.insert(channel);
      EXPECT_EQ(Mix_Volume(channel, -1), 91) << file << ": about -3 dB";
    }

    // The mixer converts the sound to its own format as it loads it; the
    // converted chunk must still hold all of it.
    PlayEffect(sound);
    const Mix_Chunk* chunk = Mix_GetChunk(EffectChannel(sound, 0));
    ASSERT_NE(chunk, nullptr) << file;
    const double frames = bytes / 2.0 * rate / 44100.0;
    EXPECT_NEAR(chunk->alen / static_cast<double>(bytesPerFrame), frames, frames * 0.01 + 16)
        << file;
  }
  EXPECT_EQ(voices.size(), 3 * std::size(kEffectFiles)) << "effects must not share voices";
}

// The busiest start a game can have: begun at rank 4000, the chime, the tune
// and four stage-rise stings in four frames running all start together.
TEST_F(SoundAssets, TheBusiestStartOfAGameDoesNotClip) {
  const std::string data = std::string(CORVANET_SOURCE_DIR) + "/data/";
  const SoundHandle chime = LoadEffectSound((data + "cursor33.wav").c_str(), 3);
  const SoundHandle rise = LoadEffectSound((data + "power37.wav").c_str(), 3);
  ASSERT_GE(chime, 0);
  ASSERT_GE(rise, 0);
  SetEffectVolume(128, chime);
  SetEffectVolume(128, rise);

  int loudest = 0;
  {
    const sdltest::PeakListener mix;
    PlayEffect(chime);
    PlayTune((data + "quil_town008.mid").c_str(), TunePlay::kLoop);
    for (int frame = 0; frame < 4; ++frame) {
      PlayEffect(rise);
      SDL_Delay(17);
    }
    SDL_Delay(1200);
    loudest = mix.Loudest();
  }
  StopTune();

  EXPECT_GT(loudest, 3000) << "the mix was heard at all";
  EXPECT_LT(loudest, 32767) << "the mix clipped";
}

}  // namespace
