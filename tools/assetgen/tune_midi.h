// A Tune as a standard MIDI file: format 1, a conductor track with the tempo,
// time signature and section markers, then one track per part, each starting
// with its General MIDI program and mixer settings.
#pragma once

#include "assetgen/byte_writer.h"
#include "assetgen/tune_source.h"

namespace assetgen {

Bytes EncodeMidi(const Tune& tune);
// The tempo as the file states it: whole microseconds to the quarter note.
std::uint32_t MicrosPerQuarter(const Tune& tune);

}  // namespace assetgen
