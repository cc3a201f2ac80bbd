// Reading standard MIDI files back, for the tests of the tune generator. The
// reader walks the chunks and every event itself, so a wrong chunk length, a
// malformed event or a missing end of track is reported, not skipped over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tunecheck {

struct MidiEvent {
  std::uint32_t tick;              // from the start of the track
  std::uint8_t status;             // 0xFF meta, 0xF0/0xF7 system exclusive, else a channel status
  std::uint8_t metaType;           // meta events only
  std::vector<std::uint8_t> data;  // after the status (or the meta length)
};

struct MidiTrack {
  std::vector<MidiEvent> events;  // the last one is the end of track
  std::uint32_t EndTick() const { return events.back().tick; }
  std::string Name() const;  // from its first track-name meta event, or ""
};

struct MidiFile {
  unsigned format = 0;
  unsigned division = 0;  // ticks per quarter note
  std::vector<MidiTrack> tracks;
};

// False with the reason when `bytes` is not a well-formed standard MIDI file:
// chunk structure and lengths, every event complete with data bytes below
// 0x80, running status only after a channel event, and every track closed by
// exactly one end-of-track event at the end of its chunk.
bool ParseMidi(const std::string& bytes, MidiFile& file, std::string& why);

// Seconds from the start to `tick`, following every tempo event of the file
// (120 a minute until the first).
double SecondsAt(const MidiFile& file, std::uint32_t tick);

struct Note {
  int channel;
  int key;
  int velocity;
  std::uint32_t start;
  std::uint32_t end;
};

// Pairs each note-on of a track with its note-off (0x80, or 0x90 with
// velocity 0). False with the reason for a note-off without a sounding note,
// a second note-on of a key already sounding on that channel, or a note
// still sounding at the end of the track.
bool PairNotes(const MidiTrack& track, std::vector<Note>& notes, std::string& why);

}  // namespace tunecheck
