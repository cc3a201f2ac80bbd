// The sound recipe reader and the synthesiser behind the game's effects: what
// a recipe says must be what comes out, and a bad recipe must be stopped with
// the file and line that is wrong.
#include "assetgen/sound_recipe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assetgen/assetgen.h"
#include "assetgen/sound_synth.h"
#include "sound_wav_check.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

namespace sound = assetgen::sound;
using Samples = std::vector<std::int16_t>;

// At and every time-to-sample conversion below use this rate; the fixed sample counts, such as
// 22050 for half a second, hold only if it is 44100.
constexpr unsigned kRate = sound::kRate;

// A parse failure is recorded as a non-fatal failure with the parser's message, and synthesis
// still runs on whatever recipe is left, so the calling test goes on to report its own checks as
// well.
Samples Synthesise(const std::string& text) {
  sound::Recipe recipe;
  std::string error;
  EXPECT_TRUE(sound::ParseRecipe(text, "test.sound", recipe, error)) << error;
  return sound::Synthesise(recipe);
}

// Rounds to the nearest sample rather than truncating: at 44100 Hz, 0.0095 s is 418.95 and becomes
// 419.
std::size_t At(double seconds) { return static_cast<std::size_t>(std::lround(seconds * kRate)); }

TEST(SoundRecipe, ReadsEveryStatement) {
  // The text mixes CRLF and LF endings, whole-line and trailing comments, a blank line, and space
  // and tab indentation, so one parse shows the reader takes all of them.
  const std::string text =
      "# a comment line\r\n"
      "length 0.5   # trailing comment\r\n"
      "peak -2\n"
      "fade 0.003 0.02\n"
      "\n"
      "layer 0.1 0.4\n"
      "  wave square 0.25\n"
      "  pitch 0:A4 0.2:A5 0.2:C4 0.3:1000\n"
      "  adsr 0.01 0.09 0.5 0.1\n"
      "  gain -6\n"
      "  vibrato 5 0.5 0.05\n"
      "  lowpass 0:8000 0.4:250\n"
      "  highpass 30\n"
      "layer 0 0.2\n"
      "\twave noise\n"
      "\tseed 4000000000\n";
  sound::Recipe recipe;
  std::string error;
  // ASSERT stops here, because every check below reads fields that a failed parse may have left
  // unset.
  ASSERT_TRUE(sound::ParseRecipe(text, "every.sound", recipe, error)) << error;

  EXPECT_EQ(recipe.length, 0.5);
  EXPECT_EQ(recipe.peakDb, -2.0);
  EXPECT_EQ(recipe.fadeIn, 0.003);
  EXPECT_EQ(recipe.fadeOut, 0.02);
  ASSERT_EQ(recipe.layers.size(), 2u);

  const sound::Layer& tone = recipe.layers[0];
  EXPECT_EQ(tone.start, 0.1);
  EXPECT_EQ(tone.length, 0.4);
  EXPECT_EQ(tone.wave, sound::Wave::kSquare);
  EXPECT_EQ(tone.duty, 0.25);
  // Note names in equal temperament from A4 = 440 Hz; a repeated time is a step.
  ASSERT_EQ(tone.pitch.size(), 4u);
  // 261.6255653 is C4, nine semitones below A4: 440 × 2^(−9/12). The two breakpoints at 0.2 jump
  // straight from A5 to C4.
  const double pitches[] = {440.0, 880.0, 261.6255653, 1000.0};
  const double times[] = {0.0, 0.2, 0.2, 0.3};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(tone.pitch[i].time, times[i]);
    EXPECT_NEAR(tone.pitch[i].value, pitches[i], 1e-6) << "breakpoint " << i;
  }
  // The ADSR becomes a level curve over the layer's own length.
  ASSERT_EQ(tone.volume.size(), 5u);
  // Attack rises from 0 to 1 by 0.01, decay falls to the sustain of 0.5 by 0.01 + 0.09 = 0.1,
  // sustain holds until the layer's 0.4 less the 0.1 release = 0.3, and release reaches 0 at 0.4.
  // The tolerance allows for sums like these not being exact in floating point.
  const double levelTimes[] = {0.0, 0.01, 0.1, 0.3, 0.4};
  const double levels[] = {0.0, 1.0, 0.5, 0.5, 0.0};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(tone.volume[i].time, levelTimes[i], 1e-12) << "breakpoint " << i;
    EXPECT_EQ(tone.volume[i].value, levels[i]) << "breakpoint " << i;
  }
  EXPECT_EQ(tone.gainDb, -6.0);
  EXPECT_EQ(tone.vibratoRate, 5.0);
  EXPECT_EQ(tone.vibratoDepth, 0.5);
  EXPECT_EQ(tone.vibratoDelay, 0.05);
  ASSERT_EQ(tone.lowpass.size(), 2u);
  EXPECT_EQ(tone.lowpass[1].value, 250.0);
  ASSERT_EQ(tone.highpass.size(), 1u);
  EXPECT_EQ(tone.highpass[0].value, 30.0);

  // The noise layer sets neither pitch nor volume, so both curves stay empty. Its seed of
  // 4000000000 is above 2^31 − 1 and must still be read whole.
  const sound::Layer& noise = recipe.layers[1];
  EXPECT_EQ(noise.wave, sound::Wave::kNoise);
  EXPECT_TRUE(noise.pitch.empty());
  EXPECT_TRUE(noise.volume.empty());
  EXPECT_EQ(noise.seed, 4000000000u);
}

// The recipe leaves out everything optional: the square layer's duty, gain, vibrato and filters,
// and the seeds of both noise layers, which must still differ from each other.
TEST(SoundRecipe, DefaultsWhereTheRecipeIsSilent) {
  sound::Recipe recipe;
  std::string error;
  ASSERT_TRUE(
      sound::ParseRecipe("length 1\npeak -1\nlayer 0 1\nwave square\npitch 100\n"
                         "layer 0 1\nwave noise\nlayer 0 1\nwave noise\n",
                         "defaults.sound", recipe, error))
      << error;
  EXPECT_EQ(recipe.fadeIn, 0.002);
  EXPECT_EQ(recipe.fadeOut, 0.008);
  EXPECT_EQ(recipe.layers[0].duty, 0.5);
  EXPECT_EQ(recipe.layers[0].gainDb, 0.0);
  EXPECT_EQ(recipe.layers[0].vibratoRate, 0.0);
  EXPECT_TRUE(recipe.layers[0].lowpass.empty());
  EXPECT_NE(recipe.layers[1].seed, recipe.layers[2].seed) << "each noise layer its own noise";
}

// One malformed recipe, the line its error must name, and a piece of text the message must
// contain.
struct BadRecipe {
  const char* text;
  int line;
  const char* says;
};

TEST(SoundRecipe, BadRecipesAreRejectedWithFileAndLine) {
  // Per these cases, a missing 'length' or 'peak' is reported at the first 'layer', or at the last
  // line when there is none. Faults of a layer as a whole, such as no wave, no pitch or a seed on
  // a non-noise layer, name the layer's own line, not the line of the statement at fault.
  const BadRecipe cases[] = {
      {"", 1, "no 'length'"},
      {"length 0.5\n", 1, "no 'peak'"},
      {"length 0.5\npeak -1.5\n# nothing more\n", 3, "no layer"},
      {"peak -1.5\nlayer 0 0.1\nwave sine\npitch 440\n", 2, "no 'length'"},
      {"length 0.5\nlayer 0 0.1\n", 2, "no 'peak'"},
      {"lenght 0.5\n", 1, "unknown statement 'lenght'"},
      {"length 0.5s\n", 1, "'0.5s' is not a number"},
      {"length nan\n", 1, "'nan' is not a number"},
      {"length 0\n", 1, "length 0 is outside"},
      {"length 6\n", 1, "length 6 is outside"},
      {"length 0.5\npeak -0.5\n", 2, "peak -0.5 is outside -3..-1"},
      {"length 0.5\npeak -4\n", 2, "peak -4 is outside -3..-1"},
      {"length 0.5 0.6\n", 1, "expected 'length SECONDS'"},
      {"length 0.5\nlength 0.6\n", 2, "second 'length'"},
      {"length 0.5\npeak -1.5\nfade 0 0.01\n", 3, "fade-in 0 is outside"},
      {"length 0.01\npeak -1.5\nfade 0.006 0.006\nlayer 0 0.01\n", 4, "fades outlast"},
      {"length 0.5\nwave sine\n", 2, "'wave' before the first 'layer'"},
      {"layer 0 0.1\n", 1, "no 'length'"},
      {"length 0.5\npeak -1.5\nlayer 0.3 0.3\n", 3, "after the sound's end"},
      {"length 0.5\npeak -1.5\nlayer 0\n", 3, "expected 'layer START LENGTH'"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave sine\npitch 440\npeak -2\n", 6,
       "'peak' belongs before the first 'layer'"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\npitch 440\n", 3, "layer has no 'wave'"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave sine\nlayer 0 0.1\nwave noise\n", 3,
       "layer has no 'pitch'"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave sqaure\n", 4, "unknown wave 'sqaure'"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave sine 0.5\n", 4, "only a square wave takes a duty"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave square 1\n", 4, "duty 1 is outside"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave sine\nwave saw\n", 5, "second 'wave'"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave sine\npitch 0:440 0.05:880 0.04:660\n", 5,
       "'0.04:660' goes back in time"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave sine\npitch 0:440 0.2:880\n", 5,
       "breakpoint time 0.2 is outside"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave sine\npitch 0:440 0.05-880\n", 5,
       "'0.05-880' is not TIME:VALUE"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave sine\npitch H4\n", 5, "'H4' is not a number"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave sine\npitch 30000\n", 5, "pitch 30000 is outside"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave sine\npitch C-1\n", 5, "pitch 'C-1' is outside"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave sine\npitch 440\npitch 220\n", 6,
       "second 'pitch'"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave sine\npitch 440\nvolume 1.5\n", 6,
       "volume 1.5 is outside 0..1"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave sine\npitch 440\nvolume 1\nadsr 0 0 1 0\n", 7,
       "'adsr' and 'volume' both given"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave sine\npitch 440\nadsr 0.05 0.05 1 0.05\n", 6,
       "outlast the layer"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave sine\npitch 440\nadsr 0.01 0.01 2 0.01\n", 6,
       "sustain 2 is outside"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave sine\npitch 440\ngain 20\n", 6,
       "gain 20 is outside"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave sine\npitch 440\nvibrato 5\n", 6,
       "expected 'vibrato RATE DEPTH [DELAY]'"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave sine\npitch 440\nlowpass 5\n", 6,
       "lowpass 5 is outside"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave noise\nseed -1\n", 5, "'-1' is not a seed"},
      {"length 0.5\npeak -1.5\nlayer 0 0.1\nwave sine\npitch 440\nseed 3\n", 3,
       "'seed' on a layer that is not noise"},
  };
  for (const BadRecipe& bad : cases) {
    sound::Recipe recipe;
    std::string error;
    // Each case starts from a fresh recipe and error, so nothing carries over from the case
    // before.
    EXPECT_FALSE(sound::ParseRecipe(bad.text, "bad.sound", recipe, error)) << bad.text;
    const std::string where = "bad.sound:" + std::to_string(bad.line) + ": ";
    // rfind from position 0 can only match at the start, so this is a starts-with test on
    // "bad.sound:LINE: ".
    EXPECT_EQ(error.rfind(where, 0), 0u) << "'" << error << "' for:\n" << bad.text;
    EXPECT_NE(error.find(bad.says), std::string::npos) << "'" << error << "' for:\n" << bad.text;
    // The message must stay on one line, with no newline anywhere in it.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(SoundSynthesis, ToneHasItsPitchPeakAndLength) {
  // 0.5 s at 44100 Hz is 22050 samples. A 1000 Hz sine crosses zero 2000 times a second, which
  // CrossingRate halves back to 1000. The default fades bring both end samples to exactly zero.
  const Samples samples = Synthesise("length 0.5\npeak -1.5\nlayer 0 0.5\nwave sine\npitch 1000\n");
  ASSERT_EQ(samples.size(), 22050u);
  EXPECT_NEAR(soundcheck::CrossingRate(samples, kRate, 0.0, 0.5), 1000.0, 2.0);
  EXPECT_NEAR(soundcheck::PeakDbfs(samples), -1.5, 0.01);
  EXPECT_EQ(samples.front(), 0);
  EXPECT_EQ(samples.back(), 0);

  // C5 is 440 × 2^(3/12) ≈ 523.25 Hz. A triangle still crosses zero twice a period, so its
  // crossing rate gives the pitch.
  const Samples note = Synthesise("length 1\npeak -1\nlayer 0 1\nwave triangle\npitch C5\n");
  EXPECT_NEAR(soundcheck::CrossingRate(note, kRate, 0.0, 1.0), 523.25, 1.0);
}

TEST(SoundSynthesis, FadesShapeBothEnds) {
  const Samples samples =
      Synthesise("length 0.5\npeak -1\nfade 0.02 0.1\nlayer 0 0.5\nwave sine\npitch 1000\n");
  // The reference level comes from 0.2–0.3 s, clear of both fades. Each 1 ms window below spans
  // one whole period of the 1000 Hz tone, centred on a fade's midpoint: 0.01 s for the 0.02 s
  // fade-in, 0.45 s for the 0.1 s fade-out.
  const double top = soundcheck::LargestIn(samples, At(0.2), At(0.3));
  // Halfway through each fade the raised cosine stands at one half.
  EXPECT_NEAR(soundcheck::LargestIn(samples, At(0.0095), At(0.0105)) / top, 0.5, 0.06);
  EXPECT_NEAR(soundcheck::LargestIn(samples, At(0.4495), At(0.4505)) / top, 0.5, 0.06);
}

TEST(SoundSynthesis, SweepsGlideEvenlyInOctaves) {
  // Halfway through two octaves up from 200 Hz is one octave up, 400 Hz; a
  // straight line would be at 500.
  const Samples sweep = Synthesise("length 1\npeak -1\nlayer 0 1\nwave sine\npitch 0:200 1:800\n");
  // Going from 200 to 800 Hz over one second is two octaves, so at 0.5 s the pitch is 200 × 2^1 =
  // 400 Hz.
  EXPECT_NEAR(soundcheck::CrossingRate(sweep, kRate, 0.45, 0.55), 400.0, 10.0);
  // Over 0–0.1 s the pitch rises from 200 to 200 × 2^0.2, and the window's rate lands near its
  // midpoint, 200 × 2^0.1 ≈ 214 Hz.
  EXPECT_NEAR(soundcheck::CrossingRate(sweep, kRate, 0.0, 0.1), 200.0 * std::exp2(0.1), 10.0);
}

TEST(SoundSynthesis, LayersSoundOnlyBetweenTheirStartAndEnd) {
  const Samples samples = Synthesise("length 0.5\npeak -1\nlayer 0.2 0.1\nwave sine\npitch 500\n");
  // The layer spans 0.2–0.3 s. Outside that span every sample must be exactly zero, with nothing
  // leaking before its start or after its end.
  EXPECT_EQ(soundcheck::LargestIn(samples, 0, At(0.2)), 0);
  EXPECT_EQ(soundcheck::LargestIn(samples, At(0.3), samples.size()), 0);
  // Inside the span the tone nears the −1 dBFS peak, about 29200.
  EXPECT_GT(soundcheck::LargestIn(samples, At(0.21), At(0.29)), 20000);
  // The layer's own ramps: no jump where it begins or ends.
  EXPECT_LT(soundcheck::LargestIn(samples, At(0.2), At(0.2) + 3), 2000);
  EXPECT_LT(soundcheck::LargestIn(samples, At(0.3) - 3, At(0.3)), 2000);
}

TEST(SoundSynthesis, GainAndEnvelopeSetRelativeLevels) {
  // Two tones one after the other, the second 6.02 dB down: half as loud.
  const Samples pair = Synthesise(
      "length 0.4\npeak -1\n"
      "layer 0 0.2\nwave sine\npitch 500\n"
      "layer 0.2 0.2\nwave sine\npitch 500\ngain -6.0206\n");
  // The normalisation to the peak scales the whole mix together, so only the ratio of the two
  // halves shows the gain.
  const double first = soundcheck::LargestIn(pair, 0, At(0.2));
  const double second = soundcheck::LargestIn(pair, At(0.2), pair.size());
  EXPECT_NEAR(second / first, 0.5, 0.005);

  // An ADSR's sustain holds at its level relative to the attack's top.
  const Samples shaped = Synthesise(
      "length 0.5\npeak -1\nlayer 0 0.5\nwave sine\npitch 1000\nadsr 0.01 0.05 0.4 0.1\n");
  // The attack tops out at 0.01 s, inside this window. Sustain runs from 0.06 s to 0.5 − 0.1 = 0.4
  // s, and the 0.15–0.35 s window lies within it.
  const double top = soundcheck::LargestIn(shaped, 0, At(0.1));
  const double held = soundcheck::LargestIn(shaped, At(0.15), At(0.35));
  EXPECT_NEAR(held / top, 0.4, 0.01);
  // The last 5 ms is the tail of the 0.1 s release, so it must be under 5% of the top.
  EXPECT_LT(soundcheck::LargestIn(shaped, At(0.495), shaped.size()), top * 0.05);
}

TEST(SoundSynthesis, SquareWavesOfAnyDutyStayCentred) {
  for (const char* duty : {"0.1", "0.25", "0.5", "0.8"}) {
    const Samples samples = Synthesise(std::string("length 0.5\npeak -1\nlayer 0 0.5\n") +
                                       "wave square " + duty + "\npitch 220\n");
    // An uncentred ±1 square of duty 0.1 would average −0.8. A mean within 200 of zero, out of a
    // full scale of 32768, shows that the high and low parts balance.
    double sum = 0.0;
    for (const std::int16_t sample : samples) sum += sample;
    EXPECT_LT(std::fabs(sum / static_cast<double>(samples.size())), 200.0) << "duty " << duty;
  }
}

TEST(SoundSynthesis, NoiseFollowsItsSeedAndItsFilters) {
  const auto noise = [](const std::string& extra) {
    return Synthesise("length 0.5\npeak -1\nlayer 0 0.5\nwave noise\n" + extra);
  };
  const Samples plain = noise("seed 5\n");
  // The same seed must give identical samples, and another seed must give different ones.
  EXPECT_EQ(noise("seed 5\n"), plain);
  EXPECT_NE(noise("seed 6\n"), plain);

  const double white = soundcheck::CrossingRate(plain, kRate, 0.0, 0.5);
  const double low = soundcheck::CrossingRate(noise("seed 5\nlowpass 400\n"), kRate, 0.0, 0.5);
  const double high = soundcheck::CrossingRate(noise("seed 5\nhighpass 8000\n"), kRate, 0.0, 0.5);
  const double coarse = soundcheck::CrossingRate(noise("seed 5\npitch 2000\n"), kRate, 0.0, 0.5);
  // A 400 Hz lowpass must cut the crossings to under a fifth of white noise's, and an 8000 Hz
  // highpass must raise them by more than 10%.
  EXPECT_LT(low, white / 5.0);
  EXPECT_GT(high, white * 1.1);
  // A new value 2000 times a second changes sign at most 2000 times.
  EXPECT_LE(coarse, 1000.0);
  // The lower bound: if the held values are independent and centred, about half of the 2000
  // changes a second flip sign, which CrossingRate gives as about 500. Over 300 shows the values
  // really vary.
  EXPECT_GT(coarse, 300.0);
}

TEST(SoundWriter, WritesOneWavPerRecipeAndNamesTheBadOne) {
  testsupport::TempDir assets;
  testsupport::TempDir data;
  // The writer reads its recipes from the sounds folder under the assets path it is given.
  const std::filesystem::path folder = assets.path() / "sounds";
  std::filesystem::create_directories(folder);
  // The stream is a temporary, so each file is flushed and closed at the end of its statement,
  // before WriteSounds reads it.
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(folder / name) << text;
  };
  write("blip.sound", "length 0.1\npeak -2\nlayer 0 0.1\nwave sine\npitch 880\n");
  write("README.md", "not a recipe\n");

  std::string error;
  ASSERT_TRUE(assetgen::WriteSounds(assets.path(), data.path(), error)) << error;
  soundcheck::Wav wav;
  std::string why;
  ASSERT_TRUE(soundcheck::ParseWav(testsupport::Slurp(data.File("blip.wav")), wav, why)) << why;
  // A 0.1 s recipe gives 4410 samples. README.md is not a recipe and yields no file, so the output
  // folder holds exactly one.
  EXPECT_EQ(wav.samples.size(), 4410u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data.path()),
                          std::filesystem::directory_iterator()),
            1);

  write("zap.sound", "length 0.1\npeak -2\nlayer 0 0.1\nwave sine\npitch 880\nwobble 3\n");
  EXPECT_FALSE(assetgen::WriteSounds(assets.path(), data.path(), error));
  // The error names the recipe's full path, not the bare file name, followed by the line of the
  // unknown statement.
  EXPECT_EQ(error, (folder / "zap.sound").string() + ":6: unknown statement 'wobble'");

  testsupport::TempDir empty;
  // An assets folder with no sounds subfolder is an error, and the message names that folder.
  EXPECT_FALSE(assetgen::WriteSounds(empty.path(), data.path(), error));
  EXPECT_NE(error.find("sounds"), std::string::npos) << error;
}

}  // namespace
