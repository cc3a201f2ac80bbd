// The game's two tunes in data/, played through PlayTune as the game plays
// them, and heard at the mixer's output: sound from start to end, no clipping,
// and the town tune coming round to its start again without a gap.
//
// The tunes run on SDL's disk audio driver told to wait nothing between
// buffers, so the mixer renders a minute of music in a second or two of wall
// time; every measurement counts samples, never the clock.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sdl_fixture.h"

namespace {

using sdltest::ScopedEnv;

constexpr const char* kTown = "quil_town008.mid";
constexpr const char* kJingle = "quil_jingle001.mid";

// Quieter than this over a quarter of a second is a gap: about -33 dBFS.
// The tunes' quietest moments sit near -26 dBFS; a beat of silence with
// only the reverb's tail in it measures about -36.
constexpr double kGapRms = 700.0;
constexpr double kWindowSeconds = 0.25;

std::string DataFile(const char* name) {
  return std::string(CORVANET_SOURCE_DIR) + "/data/" + name;
}

// How long a standard MIDI file plays: its last end of track, at its tempo.
// Enough of a reader for the files the generator writes (one tempo); the
// asset tests check their structure in full.
double PlayingSeconds(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto byteAt = [&](std::size_t at) -> std::uint8_t {
    return at < bytes.size() ? static_cast<std::uint8_t>(bytes[at]) : std::uint8_t{0};
  };
  const auto bigEndian = [&](std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | byteAt(at + static_cast<std::size_t>(i));
    return value;
  };
  if (bytes.compare(0, 4, "MThd") != 0) return 0;
  const std::uint32_t division = bigEndian(12, 2);
  std::uint32_t micros = 500000;
  std::uint32_t lastTick = 0;
  for (std::size_t chunk = 14; chunk + 8 <= bytes.size(); chunk += 8 + bigEndian(chunk + 4, 4)) {
    const std::size_t end = chunk + 8 + bigEndian(chunk + 4, 4);
    std::uint32_t tick = 0;
    std::uint8_t running = 0;
    for (std::size_t at = chunk + 8; at < end;) {
      std::uint32_t delta = 0;
      do delta = (delta << 7) | (byteAt(at) & 0x7Fu);
      while (byteAt(at++) & 0x80u);
      tick += delta;
      std::uint8_t status = byteAt(at);
      if (status >= 0x80) {
        ++at;
      } else {
        status = running;
      }
      if (status == 0xFF || status == 0xF0 || status == 0xF7) {
        const std::uint8_t type = status == 0xFF ? byteAt(at++) : 0;
        std::uint32_t length = 0;
        do length = (length << 7) | (byteAt(at) & 0x7Fu);
        while (byteAt(at++) & 0x80u);
        if (status == 0xFF && type == 0x51) {
          EXPECT_EQ(tick, 0u) << path << ": a tempo change, which this reader does not follow";
          micros = bigEndian(at, 3);
        }
        at += length;
      } else {
        running = status;
        at += (status & 0xF0u) == 0xC0 || (status & 0xF0u) == 0xD0 ? 1 : 2;
      }
    }
    lastTick = std::max(lastTick, tick);
  }
  return division == 0 ? 0 : static_cast<double>(lastTick) * micros / 1e6 / division;
}

// The mixer's output from its first sound on, until enough is heard. Until
// the tune starts nothing plays at all, so the first sample that is not zero
// is the tune's first, however long the synthesiser took to load.
std::mutex heardLock;
std::vector<Sint16> heard;
std::size_t heardWanted = 0;
void SDLCALL Record(void*, Uint8* stream, int length) {
  const std::lock_guard<std::mutex> hold(heardLock);
  const auto* samples = reinterpret_cast<const Sint16*>(stream);
  const Sint16* end = samples + length / 2;
  if (heard.empty()) {
    const Sint16* first = std::find_if(samples, end, [](Sint16 s) { return s != 0; });
    samples += (first - samples) / 2 * 2;  // from the start of its stereo frame
  }
  const auto room = static_cast<std::ptrdiff_t>(heardWanted - std::min(heardWanted, heard.size()));
  heard.insert(heard.end(), samples, samples + std::min(room, end - samples));
}

struct Level {
  double rms;
  int peak;
};

class TuneAssets : public sdltest::PlatformTest {
 protected:
  void SetUp() override {
    // The disk driver announces itself as a critical message; it is meant.
    SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_NUM_LOG_PRIORITIES);
    sdltest::PlatformTest::SetUp();
    ASSERT_TRUE(sdl_backend::SoundIsOpen()) << "the disk audio driver should open";
    int channels = 0;
    Uint16 format = 0;
    ASSERT_NE(Mix_QuerySpec(&rate_, &format, &channels), 0) << Mix_GetError();
    ASSERT_EQ(format, AUDIO_S16SYS);
    ASSERT_EQ(channels, 2);
  }
  void TearDown() override {
    Mix_SetPostMix(nullptr, nullptr);
    sdltest::PlatformTest::TearDown();
    SDL_LogResetPriorities();
  }

  // Plays the tune at `path` and returns `seconds` of the mixer's stereo
  // output from the moment the tune starts sounding.
  std::vector<Sint16> Render(const std::string& path, TunePlay play, double seconds) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    {
      const std::lock_guard<std::mutex> hold(heardLock);
      heard.clear();
      heardWanted = static_cast<std::size_t>(seconds * rate_) * 2;
    }
    Mix_SetPostMix(Record, nullptr);
    PlayTune(path.c_str(), play);
    EXPECT_TRUE(sdl_backend::TunePlaying()) << name;

    // Only a machine that has stopped altogether takes this long.
    const Uint64 giveUpAt = SDL_GetTicks64() + 120000;
    while (SDL_GetTicks64() < giveUpAt) {
      {
        const std::lock_guard<std::mutex> hold(heardLock);
        if (heard.size() >= heardWanted) break;
      }
      SDL_Delay(5);
    }
    Mix_SetPostMix(nullptr, nullptr);
    StopTune();

    const std::lock_guard<std::mutex> hold(heardLock);
    EXPECT_EQ(heard.size(), heardWanted) << name << ": the mixer stopped short";
    return heard;
  }

  // The level of the stereo samples from `from` to `to` seconds.
  Level LevelBetween(const std::vector<Sint16>& samples, double from, double to) const {
    const auto first = std::min(samples.size(), static_cast<std::size_t>(from * rate_) * 2);
    const auto last = std::min(samples.size(), static_cast<std::size_t>(to * rate_) * 2);
    double energy = 0;
    int peak = 0;
    for (std::size_t i = first; i < last; ++i) {
      energy += static_cast<double>(samples[i]) * samples[i];
      peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    }
    return {last > first ? std::sqrt(energy / static_cast<double>(last - first)) : 0.0, peak};
  }

  // Fails for every quarter second between `from` and `to` quieter than a
  // gap; returns the quietest level seen.
  double ExpectSoundBetween(const std::vector<Sint16>& samples, double from, double to,
                            const char* name) const {
    double quietest = 1e9;
    for (double at = from; at + kWindowSeconds <= to + 1e-9; at += kWindowSeconds) {
      const double rms = LevelBetween(samples, at, at + kWindowSeconds).rms;
      EXPECT_GE(rms, kGapRms) << name << " falls silent at " << at << " s";
      quietest = std::min(quietest, rms);
    }
    return quietest;
  }

  int rate_ = 0;

 private:
  ScopedEnv driver_{"SDL_AUDIODRIVER", "disk"};
  ScopedEnv output_{"SDL_DISKAUDIOFILE", "/dev/null"};
  ScopedEnv noWait_{"SDL_DISKAUDIODELAY", "0"};
};

TEST_F(TuneAssets, JingleSoundsUntilItsEndWithoutClipping) {
  const double length = PlayingSeconds(DataFile(kJingle));
  ASSERT_GE(length, 3.0);
  ASSERT_LE(length, 6.0);
  const std::vector<Sint16> samples = Render(DataFile(kJingle), TunePlay::kOnce, length + 1.0);
  const double quietest = ExpectSoundBetween(samples, 0.0, length, kJingle);
  const Level whole = LevelBetween(samples, 0.0, length + 1.0);
  EXPECT_LT(whole.peak, 32767) << "the jingle clips";
  std::printf("%s: %.2f s, quietest quarter second %.0f rms, peak %d\n", kJingle, length, quietest,
              whole.peak);
}

TEST_F(TuneAssets, TownSoundsThroughoutAndComesRoundWithoutAGap) {
  const double length = PlayingSeconds(DataFile(kTown));
  ASSERT_GE(length, 60.0);
  constexpr double kAfterWrap = 3.0;
  const std::vector<Sint16> samples = Render(DataFile(kTown), TunePlay::kLoop, length + kAfterWrap);

  // Sound all the way, over the wrap as well.
  const double quietest = ExpectSoundBetween(samples, 0.0, length + kAfterWrap, kTown);
  const Level whole = LevelBetween(samples, 0.0, length + kAfterWrap);
  EXPECT_LT(whole.peak, 32767) << "the town tune clips";

  // After the wrap the start is heard again, on time: the loudness, beat by
  // beat in 20 ms steps, follows the first seconds closely. A pause at the
  // end of the file, or notes running on, would shift or blur it.
  constexpr double kStep = 0.02;
  std::vector<double> first, again;
  for (double at = 0; at + kStep <= kAfterWrap; at += kStep) {
    first.push_back(LevelBetween(samples, at, at + kStep).rms);
    again.push_back(LevelBetween(samples, length + at, length + at + kStep).rms);
  }
  const auto mean = [](const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return sum / static_cast<double>(v.size());
  };
  const double firstMean = mean(first);
  const double againMean = mean(again);
  double both = 0, firstSquares = 0, againSquares = 0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    both += (first[i] - firstMean) * (again[i] - againMean);
    firstSquares += (first[i] - firstMean) * (first[i] - firstMean);
    againSquares += (again[i] - againMean) * (again[i] - againMean);
  }
  const double correlation = both / std::sqrt(firstSquares * againSquares);
  EXPECT_GT(correlation, 0.8) << "what follows the wrap does not sound like the start";

  // Around the wrap the level does not jump: the end leads into the start.
  const Level before = LevelBetween(samples, length - 2.0, length);
  const Level after = LevelBetween(samples, length, length + 2.0);
  EXPECT_LT(std::abs(20 * std::log10(after.rms / before.rms)), 9.0)
      << "a jump in loudness at the wrap";

  std::printf(
      "%s: %.2f s, quietest quarter second %.0f rms, peak %d; %.0f rms before the wrap, %.0f "
      "after, "
      "start and restart correlate %.3f\n",
      kTown, length, quietest, whole.peak, before.rms, after.rms, correlation);
}

// The strongest of the semitones from C2 to C8 in each tenth of a second of
// the mono mix (Goertzel's filter at each note's frequency): the melody and
// bass a listener hears, coarse enough that the coding's error cannot move it.
std::vector<int> StrongestNotes(const std::vector<Sint16>& samples, int rate, double seconds) {
  const auto window = static_cast<std::size_t>(rate / 10);
  const auto last = std::min(samples.size() / 2, static_cast<std::size_t>(seconds * rate));
  std::vector<int> notes;
  for (std::size_t at = 0; at + window <= last; at += window) {
    int best = -1;
    double bestPower = 0;
    for (int key = 36; key <= 108; ++key) {
      const double frequency = 440.0 * std::pow(2.0, (key - 69) / 12.0);
      const double coefficient = 2 * std::cos(2 * M_PI * frequency / rate);
      double previous = 0, beforeThat = 0;
      for (std::size_t i = 0; i < window; ++i) {
        const double x = (samples[2 * (at + i)] + samples[2 * (at + i) + 1]) / 2.0;
        const double next = x + coefficient * previous - beforeThat;
        beforeThat = previous;
        previous = next;
      }
      const double power = previous * previous + beforeThat * beforeThat - coefficient * previous * beforeThat;
      if (power > bestPower) {
        bestPower = power;
        best = key;
      }
    }
    notes.push_back(best);
  }
  return notes;
}

// Each tune's recording against the synthesiser playing its MIDI file, as the
// desktop played every tune before the recordings: the MIDI file alone in a
// folder of its own has no recording beside it. Both are the mixer's output
// from the first sample that sounds, so they line up without searching.
TEST_F(TuneAssets, RecordingsSoundAsTheSynthesiserPlaysTheirMidiFiles) {
  const struct {
    const char* name;
    TunePlay play;
    double seconds;
  } cases[] = {{kJingle, TunePlay::kOnce, 5.0}, {kTown, TunePlay::kLoop, 30.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sdltest::TempDir alone;
    const std::string ownMidi = alone.File(c.name);
    {
      std::ifstream in(DataFile(c.name), std::ios::binary);
      std::ofstream out(ownMidi, std::ios::binary);
      out << in.rdbuf();
    }
    const std::vector<Sint16> synthesised = Render(ownMidi, c.play, c.seconds);
    const std::vector<Sint16> recorded = Render(DataFile(c.name), c.play, c.seconds);
    ASSERT_EQ(synthesised.size(), recorded.size());

    // The same level, within a decibel, over the whole and second by second
    // (within 2 dB: the coding's error and the echo's detail).
    const double wholeDb = 20 * std::log10(LevelBetween(recorded, 0, c.seconds).rms /
                                           LevelBetween(synthesised, 0, c.seconds).rms);
    EXPECT_LT(std::abs(wholeDb), 1.0);
    double worstSecondDb = 0;
    for (double at = 0; at + 1 <= c.seconds; at += 1) {
      const double a = LevelBetween(recorded, at, at + 1).rms;
      const double b = LevelBetween(synthesised, at, at + 1).rms;
      if (b < kGapRms) continue;
      worstSecondDb = std::max(worstSecondDb, std::abs(20 * std::log10(a / b)));
    }
    EXPECT_LT(worstSecondDb, 2.0);

    // The same notes: the strongest semitone agrees in nearly every tenth of
    // a second (a chord's two loudest notes may trade places).
    const std::vector<int> heardSynth = StrongestNotes(synthesised, rate_, c.seconds);
    const std::vector<int> heardRecorded = StrongestNotes(recorded, rate_, c.seconds);
    ASSERT_EQ(heardSynth.size(), heardRecorded.size());
    std::size_t same = 0;
    for (std::size_t i = 0; i < heardSynth.size(); ++i) same += heardSynth[i] == heardRecorded[i] ? 1 : 0;
    const double agreement = static_cast<double>(same) / static_cast<double>(heardSynth.size());
    EXPECT_GT(agreement, 0.9);
    std::printf("%s: recording %+.2f dB against the synthesiser (worst second %.2f dB), strongest note the "
                "same in %.1f %% of %zu tenths of a second\n",
                c.name, wholeDb, worstSecondDb, 100 * agreement, heardSynth.size());
  }
}

}  // namespace
