// Every tune source in assets/tunes/ (NAME.tune) becomes data/NAME.mid and its
// recording, data/NAME.ogg.
#include <string>
#include <vector>

#include "assetgen/assetgen.h"
#include "assetgen/source_files.h"
#include "assetgen/tune_midi.h"
#include "assetgen/tune_recording.h"
#include "assetgen/tune_source.h"
#include "platform/tune_stamp.h"

namespace assetgen {

// Stops at the first tune that fails and passes its error up; the .mid and .ogg files already
// written for earlier tunes stay in data.
bool WriteTunes(const std::filesystem::path& assets, const std::filesystem::path& data,
                std::string& error) {
  std::vector<std::filesystem::path> sources;
  if (!ListSources(assets / "tunes", ".tune", sources, error)) return false;
  for (const std::filesystem::path& source : sources) {
    std::string text;
    if (!ReadSourceText(source, text, error)) return false;
    Tune tune;
    // ParseTune puts the source's name in its own error line, so that error is passed up
    // unchanged.
    if (!ParseTune(text, source.string(), tune, error)) return false;
    const Bytes midi = EncodeMidi(tune);
    if (!WriteBytesFile(data / source.filename().replace_extension(".mid"), midi, error)) return false;
    Recording recording;
    // The recording is made from the MIDI bytes just written. Its error gets the source path put
    // in front, because only ParseTune names the file itself.
    if (!RecordTune(midi, tune, recording, error)) {
      error = source.string() + ": " + error;
      return false;
    }
    // The stamp is taken over the exact MIDI bytes, so each .ogg carries a mark of the .mid it was
    // recorded from.
    const Bytes ogg = EncodeRecording(recording, platform_common::TuneStamp(midi.data(), midi.size()));
    if (!WriteBytesFile(data / source.filename().replace_extension(".ogg"), ogg, error)) return false;
  }
  return true;
}

}  // namespace assetgen
