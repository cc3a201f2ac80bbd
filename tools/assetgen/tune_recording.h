// A tune's recording: its MIDI file played once through FluidSynth, as the
// desktop's synthesiser plays it, and compressed to Ogg Vorbis with its loop
// points and the stamp of the MIDI file it was made from. The desktop and the
// page both play these files; the same MIDI file always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assetgen/byte_writer.h"
#include "assetgen/tune_source.h"

namespace assetgen {

inline constexpr int kRecordingRate = 44100;
// Debian's timgm6mb-soundfont, the file default-GM.sf2 names when it is the
// only General MIDI soundfont installed: the one the desktop's synthesiser
// loads, and so the sound players heard.
inline constexpr const char kRecordingSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

struct Recording {
  std::vector<float> samples;  // stereo, interleaved, -1..1
  // A looped tune: where a pass after the first begins, and how long a pass
  // is, in sample frames. Both 0 for a tune played once.
  std::uint32_t loopStart = 0;
  std::uint32_t loopLength = 0;
};

// Plays `midi` (the bytes EncodeMidi made of `tune`) offline with the
// soundfont. A tune that loops keeps its first pass as it is, then the echoes
// that run past its end laid over the start of the next pass: looping from
// loopStart to loopStart + loopLength is seamless. False with a line in
// `error` when FluidSynth or the soundfont cannot be had.
bool RecordTune(const Bytes& midi, const Tune& tune, Recording& recording, std::string& error);

// Ogg Vorbis with LOOPSTART and LOOPLENGTH (for a looped tune) and the MIDI
// file's stamp as comments; a fixed stream serial, so the bytes depend only on
// the samples and the stamp.
Bytes EncodeRecording(const Recording& recording, std::uint64_t midiStamp);

}  // namespace assetgen
