#include "assetgen/tune_recording.h"

#include <fluidsynth.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "assetgen/tune_midi.h"
#include "platform/tune_stamp.h"

namespace assetgen {
namespace {

// The desktop's synthesiser settings (src/platform/sdl/tunes.cpp): the gain
// the mixer's own MIDI player gave FluidSynth at full music volume, which is
// what players heard, and enough voices that no note is stolen.
constexpr float kGain = 1.2f;
constexpr int kPolyphony = 128;
// Rendered a block at a time, the synthesiser's own block size.
constexpr int kBlockFrames = 64;
// After the last voice has died the reverb rings on this long at most.
constexpr int kTailFrames = 2 * kRecordingRate;
// Past that, what is below this level (about -90 dB) is cut from the end.
constexpr float kSilence = 3.0e-5f;
// A looped recording runs on this far past its loop's end, so that the
// mixer's player reaches the loop point before the end of the stream.
constexpr std::uint32_t kRunOnFrames = 4096;
// Vorbis quality, -0.1..1: about 64 kbit/s for these tunes, as the page has
// always loaded them.
constexpr float kQuality = 0.0f;
constexpr int kStreamSerial = 0x436f7276;

struct Synth {
  fluid_settings_t* settings = new_fluid_settings();
  fluid_synth_t* synth = nullptr;
  fluid_player_t* player = nullptr;
  ~Synth() {
    if (player != nullptr) delete_fluid_player(player);
    if (synth != nullptr) delete_fluid_synth(synth);
    if (settings != nullptr) delete_fluid_settings(settings);
  }
};

void RenderBlock(fluid_synth_t* synth, std::vector<float>& samples) {
  float left[kBlockFrames];
  float right[kBlockFrames];
  fluid_synth_write_float(synth, kBlockFrames, left, 0, 1, right, 0, 1);
  for (int i = 0; i < kBlockFrames; ++i) {
    samples.push_back(left[i]);
    samples.push_back(right[i]);
  }
}

// The pass's length in frames: the tune's ticks at the tempo the file states.
std::uint32_t PassFrames(const Tune& tune) {
  const double seconds = static_cast<double>(tune.length) / Tune::kTicksPerQuarter *
                         MicrosPerQuarter(tune) / 1e6;
  return static_cast<std::uint32_t>(std::llround(seconds * kRecordingRate));
}

}  // namespace

bool RecordTune(const Bytes& midi, const Tune& tune, Recording& recording, std::string& error) {
  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, nullptr, nullptr);
  Synth fluid;
  if (fluid.settings == nullptr) {
    error = "FluidSynth: no settings";
    return false;
  }
  // One thread, no audio driver, the player's clock the rendered samples:
  // the same file always renders to the same samples.
  fluid_settings_setnum(fluid.settings, "synth.sample-rate", kRecordingRate);
  fluid_settings_setint(fluid.settings, "synth.polyphony", kPolyphony);
  fluid_settings_setint(fluid.settings, "synth.cpu-cores", 1);
  fluid_settings_setint(fluid.settings, "synth.lock-memory", 0);
  fluid_settings_setstr(fluid.settings, "player.timing-source", "sample");
  fluid.synth = new_fluid_synth(fluid.settings);
  if (fluid.synth == nullptr || fluid_synth_sfload(fluid.synth, kRecordingSoundFont, 1) == FLUID_FAILED) {
    error = std::string("FluidSynth cannot load ") + kRecordingSoundFont + " (Debian: timgm6mb-soundfont)";
    return false;
  }
  fluid_synth_set_gain(fluid.synth, kGain);
  fluid.player = new_fluid_player(fluid.synth);
  if (fluid.player == nullptr || fluid_player_add_mem(fluid.player, midi.data(), midi.size()) != FLUID_OK ||
      fluid_player_play(fluid.player) != FLUID_OK) {
    error = "FluidSynth cannot play the MIDI file";
    return false;
  }

  std::vector<float> pass;
  while (fluid_player_get_status(fluid.player) == FLUID_PLAYER_PLAYING) RenderBlock(fluid.synth, pass);
  while (fluid_synth_get_active_voice_count(fluid.synth) > 0) RenderBlock(fluid.synth, pass);
  for (int frame = 0; frame < kTailFrames; frame += kBlockFrames) RenderBlock(fluid.synth, pass);
  std::size_t used = pass.size();
  while (used > 0 && std::fabs(pass[used - 1]) < kSilence) --used;
  pass.resize(used + (used & 1));

  std::vector<float>& out = recording.samples;
  const std::size_t frames = pass.size() / 2;
  const std::uint32_t length = PassFrames(tune);
  if (!tune.loops || length == 0 || frames < length || frames - length > length) {
    out = std::move(pass);
    recording.loopStart = recording.loopLength = 0;
  } else {
    // The first pass, then the echoes past its end over the next one's start,
    // then that pass running on a little.
    const std::size_t tail = frames - length;
    out.assign(pass.begin(), pass.begin() + 2 * static_cast<std::ptrdiff_t>(length));
    for (std::size_t i = 0; i < 2 * (tail + kRunOnFrames) && i < 2 * static_cast<std::size_t>(length); ++i) {
      out.push_back(pass[i] + (i < 2 * tail ? pass[2 * static_cast<std::size_t>(length) + i] : 0.0f));
    }
    recording.loopStart = static_cast<std::uint32_t>(tail);
    recording.loopLength = length;
  }
  // What the desktop's 16-bit output would clip, clipped here.
  for (float& sample : out) sample = std::clamp(sample, -1.0f, 1.0f);
  return true;
}

Bytes EncodeRecording(const Recording& recording, std::uint64_t midiStamp) {
  vorbis_info info;
  vorbis_info_init(&info);
  vorbis_encode_init_vbr(&info, 2, kRecordingRate, kQuality);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  if (recording.loopLength > 0) {
    vorbis_comment_add_tag(&comment, platform_common::kLoopStartTag, std::to_string(recording.loopStart).c_str());
    vorbis_comment_add_tag(&comment, platform_common::kLoopLengthTag,
                           std::to_string(recording.loopLength).c_str());
  }
  char stamp[platform_common::kTuneStampDigits + 1];
  platform_common::TuneStampText(midiStamp, stamp);
  vorbis_comment_add_tag(&comment, platform_common::kTuneStampTag, stamp);

  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, kStreamSerial);

  Bytes out;
  ogg_page page;
  auto putPage = [&out](const ogg_page& p) {
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
  };
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  // The audio starts on a page of its own, as decoders expect.
  while (ogg_stream_flush(&stream, &page) != 0) putPage(page);

  auto drain = [&]() {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) putPage(page);
      }
    }
  };
  const std::size_t frames = recording.samples.size() / 2;
  constexpr std::size_t kChunk = 1024;
  for (std::size_t at = 0; at < frames; at += kChunk) {
    const std::size_t count = std::min(kChunk, frames - at);
    float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
      buffer[0][i] = recording.samples[2 * (at + i)];
      buffer[1][i] = recording.samples[2 * (at + i) + 1];
    }
    vorbis_analysis_wrote(&dsp, static_cast<int>(count));
    drain();
  }
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  while (ogg_stream_flush(&stream, &page) != 0) putPage(page);

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

}  // namespace assetgen
