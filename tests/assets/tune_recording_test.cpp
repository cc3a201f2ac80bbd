// The tunes' recordings in data/, decoded as the mixer and the browser decode
// them: made from the MIDI file beside them (the stamp), as loud as the
// synthesiser plays it without clipping, and the looped one coming round from
// the end of its loop to its loop start without a seam.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/tune_stamp.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(CORVANET_SOURCE_DIR) / "data";

struct Decoded {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
  std::vector<std::string> comments;
};

bool Decode(const fs::path& path, Decoded& out) {
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0) return false;
  const vorbis_info* info = ov_info(&file, -1);
  out.rate = static_cast<int>(info->rate);
  out.channels = info->channels;
  const vorbis_comment* comment = ov_comment(&file, -1);
  for (int i = 0; i < comment->comments; ++i) out.comments.emplace_back(comment->user_comments[i]);
  for (;;) {
    float** pcm = nullptr;
    int section = 0;
    const long frames = ov_read_float(&file, &pcm, 4096, &section);
    if (frames <= 0) break;
    for (long f = 0; f < frames; ++f) {
      for (int c = 0; c < out.channels; ++c) out.samples.push_back(pcm[c][f]);
    }
  }
  ov_clear(&file);
  return true;
}

std::string Comment(const Decoded& decoded, const std::string& tag) {
  for (const std::string& comment : decoded.comments) {
    if (comment.rfind(tag + "=", 0) == 0) return comment.substr(tag.size() + 1);
  }
  return {};
}

std::string Stamp(const fs::path& midi) {
  std::ifstream in(midi, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  char text[platform_common::kTuneStampDigits + 1];
  platform_common::TuneStampText(
      platform_common::TuneStamp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), text);
  return text;
}

struct Case {
  const char* name;
  bool loops;
  double leastSeconds, mostSeconds;  // one pass
};
const Case kCases[] = {{"quil_town008", true, 60.0, 180.0}, {"quil_jingle001", false, 3.0, 8.0}};

TEST(TuneRecordings, StampedLoudAndUnclippedWithLoopPointsWhereTheyLoop) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Decoded decoded;
    ASSERT_TRUE(Decode(kData / (std::string(c.name) + ".ogg"), decoded));
    EXPECT_EQ(decoded.rate, 44100);
    ASSERT_EQ(decoded.channels, 2);
    EXPECT_EQ(Comment(decoded, platform_common::kTuneStampTag), Stamp(kData / (std::string(c.name) + ".mid")));

    const double seconds = static_cast<double>(decoded.samples.size()) / 2 / decoded.rate;
    float peak = 0;
    double energy = 0;
    for (float s : decoded.samples) {
      peak = std::max(peak, std::fabs(s));
      energy += static_cast<double>(s) * s;
    }
    const double rmsDb = 10 * std::log10(energy / static_cast<double>(decoded.samples.size()));
    // The synthesiser at the desktop's gain sits near -20 dBFS in these tunes;
    // a render at FluidSynth's own default gain would be 15 dB quieter.
    EXPECT_GT(rmsDb, -26.0);
    EXPECT_LT(peak, 1.0f) << "clips";
    std::printf("%s: %.2f s, %.1f dBFS rms, peak %.3f\n", c.name, seconds, rmsDb, peak);

    const std::string start = Comment(decoded, platform_common::kLoopStartTag);
    const std::string length = Comment(decoded, platform_common::kLoopLengthTag);
    if (!c.loops) {
      EXPECT_TRUE(start.empty() && length.empty()) << "a tune played once has no loop";
      EXPECT_GE(seconds, c.leastSeconds);
      EXPECT_LE(seconds, c.mostSeconds + 3.0);
      continue;
    }
    ASSERT_FALSE(start.empty() || length.empty());
    const std::size_t loopStart = std::stoul(start);
    const std::size_t loopLength = std::stoul(length);
    EXPECT_GE(static_cast<double>(loopLength) / decoded.rate, c.leastSeconds);
    EXPECT_LE(static_cast<double>(loopLength) / decoded.rate, c.mostSeconds);
    const std::size_t loopEnd = loopStart + loopLength;
    // The stream runs on past the loop's end, so the player meets the loop
    // point before the stream's end.
    ASSERT_GT(decoded.samples.size() / 2, loopEnd + 1024);

    // The seam: what plays up to the loop's end and on from the loop start
    // must sound as what plays around the loop start itself, 10 ms by 10 ms,
    // and never fall silent. (Sample by sample the two differ by the coding's
    // own error, which at this quality is not small.)
    const std::size_t frames = decoded.samples.size() / 2;
    const std::size_t window = static_cast<std::size_t>(decoded.rate) / 100;
    const std::size_t span = std::min({9 * window, frames - loopEnd, loopStart}) / window * window;
    ASSERT_GE(span, 4 * window);
    const auto levelDb = [&](std::size_t from) {
      double sum = 0;
      for (std::size_t i = 2 * from; i < 2 * (from + window); ++i) {
        sum += static_cast<double>(decoded.samples[i]) * decoded.samples[i];
      }
      return 10 * std::log10(sum / static_cast<double>(2 * window) + 1e-20);
    };
    double worstDb = 0;
    double quietestDb = 0;
    for (std::size_t at = 0; at < 2 * span; at += window) {
      const double atEnd = levelDb(loopEnd - span + at);
      const double atStart = levelDb(loopStart - span + at);
      worstDb = std::max(worstDb, std::abs(atEnd - atStart));
      quietestDb = std::min(quietestDb, atEnd);
    }
    EXPECT_GT(quietestDb, -50.0) << "silence at the seam";
    EXPECT_LT(worstDb, 2.0) << "the loop's end does not lead into its start";
    std::printf("%s: loop %zu..%zu; across the seam 10 ms levels within %.2f dB, quietest %.1f dBFS\n", c.name,
                loopStart, loopEnd, worstDb, quietestDb);
  }
}

}  // namespace
