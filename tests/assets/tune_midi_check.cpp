/*
 * Reads a standard MIDI file from a byte string into the structs of the header, checking each
 * chunk and event as it goes. ParseMidi walks the chunk headers and hands each MTrk body to
 * ParseTrack, which steps through it with a Cursor whose end is the chunk's end, so an event
 * cannot read into the next chunk. SecondsAt turns a tick into time from the tempo events of all
 * tracks, and PairNotes matches note-ons to note-offs within one track. Both rely on a track that
 * ParseMidi accepted: channel events carrying their data bytes and an end-of-track event last.
 */
#include "tune_midi_check.h"

#include <algorithm>
#include <map>
#include <utility>

namespace tunecheck {
namespace {

// Bytes of data after a channel status.
std::size_t DataBytes(std::uint8_t status) {
  // Program change (0xC0) and channel pressure (0xD0) carry one data byte; every other channel
  // status carries two.
  const unsigned kind = status & 0xF0u;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

class Cursor {
 public:
  Cursor(const std::string& bytes, std::size_t at, std::size_t end)
      : bytes_(bytes), at_(at), end_(end) {}
  bool Done() const { return at_ >= end_; }
  bool Byte(std::uint8_t& value) {
    if (at_ >= end_) return false;
    value = static_cast<std::uint8_t>(bytes_[at_++]);
    return true;
  }
  // A variable-length quantity: at most four bytes, seven bits each.
  bool Variable(std::uint32_t& value) {
    value = 0;
    // Seven bits per byte, high bit meaning more follows: 0x81 0x40 gives (1 << 7) | 0x40 = 192. A
    // fourth byte that still has its high bit set fails instead of running on.
    for (int count = 0; count < 4; ++count) {
      std::uint8_t byte = 0;
      if (!Byte(byte)) return false;
      value = (value << 7) | (byte & 0x7Fu);
      if ((byte & 0x80u) == 0) return true;
    }
    return false;
  }
  bool Take(std::size_t count, std::vector<std::uint8_t>& out) {
    // at_ never passes end_, so this subtraction cannot underflow, and an oversized length from
    // the file simply fails.
    if (end_ - at_ < count) return false;
    out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
               bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
    at_ += count;
    return true;
  }

 private:
  const std::string& bytes_;
  std::size_t at_;
  std::size_t end_;
};

// Callers check that bytes holds at + count first; this reads without bounds checks.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i)
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

bool ParseTrack(const std::string& bytes, std::size_t at, std::size_t end, MidiTrack& track,
                std::string& why) {
  Cursor cursor(bytes, at, end);
  std::uint32_t tick = 0;
  // The last channel status, for running status; 0 means none, and meta and system exclusive
  // events reset it so a bare data byte after them is rejected.
  std::uint8_t running = 0;
  while (!cursor.Done()) {
    // Checked before reading each further event, so anything after end of track fails and end of
    // track can only be last.
    if (!track.events.empty() && track.events.back().status == 0xFF &&
        track.events.back().metaType == 0x2F) {
      why = "events after the end of track";
      return false;
    }
    std::uint32_t delta = 0;
    if (!cursor.Variable(delta)) {
      why = "bad delta time";
      return false;
    }
    tick += delta;
    MidiEvent event{tick, 0, 0, {}};
    if (!cursor.Byte(event.status)) {
      why = "delta time without an event";
      return false;
    }
    bool complete = true;
    if (event.status == 0xFF) {
      std::uint32_t length = 0;
      complete = cursor.Byte(event.metaType) && event.metaType < 0x80 && cursor.Variable(length) &&
                 cursor.Take(length, event.data);
      running = 0;
    } else if (event.status == 0xF0 || event.status == 0xF7) {
      std::uint32_t length = 0;
      complete = cursor.Variable(length) && cursor.Take(length, event.data);
      running = 0;
    } else if (event.status >= 0xF0) {
      why = "system message " + std::to_string(event.status) + " in a file";
      return false;
    } else {
      std::size_t wanted = 0;
      if (event.status < 0x80) {
        if (running == 0) {
          why = "data byte without a status";
          return false;
        }
        // Under running status the byte just read is already the first data byte, so one fewer is
        // taken: after 0x90, the bytes 3C 40 give a note-on with data {3C, 40}.
        wanted = DataBytes(running) - 1;
        event.data.push_back(event.status);
        event.status = running;
      } else {
        wanted = DataBytes(event.status);
        running = event.status;
      }
      std::vector<std::uint8_t> rest;
      complete = cursor.Take(wanted, rest);
      event.data.insert(event.data.end(), rest.begin(), rest.end());
      // Only checked on a complete event, so a truncated one is reported as cut off.
      if (complete && std::any_of(event.data.begin(), event.data.end(),
                                  [](std::uint8_t b) { return b >= 0x80; })) {
        why = "data byte with its top bit set";
        return false;
      }
    }
    if (!complete) {
      why = "event cut off by the end of the chunk";
      return false;
    }
    track.events.push_back(std::move(event));
  }
  // An end-of-track event must have length zero.
  if (track.events.empty() || track.events.back().status != 0xFF ||
      track.events.back().metaType != 0x2F || !track.events.back().data.empty()) {
    why = "no end-of-track event at the end of the chunk";
    return false;
  }
  return true;
}

}  // namespace

// Returns the first track-name meta event's text, or an empty string when the track has none.
std::string MidiTrack::Name() const {
  for (const MidiEvent& event : events) {
    if (event.status == 0xFF && event.metaType == 0x03)
      return {event.data.begin(), event.data.end()};
  }
  return "";
}

bool ParseMidi(const std::string& bytes, MidiFile& file, std::string& why) {
  // Cleared first so that a call on a reused MidiFile leaves no tracks from an earlier file.
  file = MidiFile();
  if (bytes.size() < 14 || bytes.compare(0, 4, "MThd") != 0 || BigEndian(bytes, 4, 4) != 6) {
    why = "no MThd header of length 6";
    return false;
  }
  file.format = BigEndian(bytes, 8, 2);
  const std::uint32_t trackCount = BigEndian(bytes, 10, 2);
  file.division = BigEndian(bytes, 12, 2);
  if (file.division == 0 || (file.division & 0x8000u) != 0) {
    why = "division is not ticks per quarter note";
    return false;
  }
  std::size_t at = 14;
  while (at < bytes.size()) {
    if (bytes.size() - at < 8) {
      why = "chunk header cut off";
      return false;
    }
    const std::uint32_t length = BigEndian(bytes, at + 4, 4);
    // The previous check guarantees at + 8 <= size, so this cannot underflow.
    if (bytes.size() - at - 8 < length) {
      why = "chunk " + std::to_string(file.tracks.size()) + " is longer than the file";
      return false;
    }
    // Chunks of any other type are stepped over by their length and not counted as tracks.
    if (bytes.compare(at, 4, "MTrk") == 0) {
      MidiTrack track;
      if (!ParseTrack(bytes, at + 8, at + 8 + length, track, why)) {
        why = "track " + std::to_string(file.tracks.size()) + ": " + why;
        return false;
      }
      file.tracks.push_back(std::move(track));
    }
    at += 8 + length;
  }
  if (file.tracks.size() != trackCount) {
    why = "header names " + std::to_string(trackCount) + " tracks, the file holds " +
          std::to_string(file.tracks.size());
    return false;
  }
  return true;
}

double SecondsAt(const MidiFile& file, std::uint32_t tick) {
  // Keyed by tick so tempo changes apply in time order whatever track they sit in; a later event
  // at the same tick replaces an earlier one.
  std::map<std::uint32_t, std::uint32_t> tempos;  // tick -> microseconds a quarter
  for (const MidiTrack& track : file.tracks) {
    for (const MidiEvent& event : track.events) {
      if (event.status == 0xFF && event.metaType == 0x51 && event.data.size() == 3) {
        tempos[event.tick] = (std::uint32_t{event.data[0]} << 16) |
                             (std::uint32_t{event.data[1]} << 8) | event.data[2];
      }
    }
  }
  double seconds = 0;
  std::uint32_t from = 0;
  std::uint32_t micros = 500000;
  for (const auto& [at, next] : tempos) {
    if (at >= tick) break;
    // At division 480 and 500000 microseconds a quarter, tick 5760 gives 5760 * 0.5 / 480 = 6
    // seconds.
    seconds += static_cast<double>(at - from) * micros / 1e6 / file.division;
    from = at;
    micros = next;
  }
  return seconds + static_cast<double>(tick - from) * micros / 1e6 / file.division;
}

bool PairNotes(const MidiTrack& track, std::vector<Note>& notes, std::string& why) {
  notes.clear();
  // Maps each sounding (channel, key) to its entry in notes, so the note-off can set that note's
  // end.
  std::map<std::pair<int, int>, std::size_t> sounding;  // (channel, key) -> index in notes
  for (const MidiEvent& event : track.events) {
    const unsigned kind = event.status & 0xF0u;
    if (event.status >= 0xF0 || (kind != 0x80 && kind != 0x90)) continue;
    const std::pair<int, int> which{event.status & 0x0F, event.data[0]};
    const std::string where = "key " + std::to_string(which.second) + " on channel " +
                              std::to_string(which.first + 1) + " at tick " +
                              std::to_string(event.tick);
    // A note-on with velocity 0 falls to the else branch and ends the note like a note-off.
    if (kind == 0x90 && event.data[1] > 0) {
      if (sounding.contains(which)) {
        why = "note-on of a sounding " + where;
        return false;
      }
      sounding[which] = notes.size();
      notes.push_back({which.first, which.second, event.data[1], event.tick, event.tick});
    } else {
      const auto found = sounding.find(which);
      if (found == sounding.end()) {
        why = "note-off without a note-on, " + where;
        return false;
      }
      notes[found->second].end = event.tick;
      sounding.erase(found);
    }
  }
  if (!sounding.empty()) {
    // Reports the sounding note with the lowest channel, then key, since the map is ordered.
    const Note& left = notes[sounding.begin()->second];
    why = "key " + std::to_string(left.key) + " from tick " + std::to_string(left.start) +
          " never ends";
    return false;
  }
  return true;
}

}  // namespace tunecheck
