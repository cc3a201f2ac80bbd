/*
 * Turns a parsed Tune into standard MIDI file bytes. EncodeMidi writes the header chunk, then one
 * conductor track from ConductorEvents and one track per part from PartEvents, each ending at
 * tune.length. Events are gathered unordered with an absolute tick and a rank. PutTrack orders
 * them and turns the ticks into the delta times the format stores. The recording code also uses
 * MicrosPerQuarter, so both agree on the tempo.
 */
#include "assetgen/tune_midi.h"

#include <algorithm>
#include <tuple>

namespace assetgen {
namespace {

// Controllers set at the start of every part.
constexpr unsigned kVolume = 7;
constexpr unsigned kPan = 10;
constexpr unsigned kReverb = 91;
constexpr unsigned kChorus = 93;

// Note-offs carry 64, what a player sends when it has no release velocity.
constexpr unsigned kReleaseVelocity = 64;

// One MIDI event at an absolute tick. `bytes` holds its status and data bytes, or a whole meta
// event, without a delta time.
struct Event {
  std::uint32_t tick;
  // At one tick: settings first, then note-offs, then note-ons, so that a
  // note ending where the next one of the same key starts never cuts it.
  int rank;
  Bytes bytes;
};

// Writes a variable-length quantity: seven bits a byte, most significant group first, with 0x80
// set on every byte but the last. 200 = 1 * 128 + 72 gives 0x81 0x48, and zero gives a single
// 0x00. Five groups cover any 32-bit value.
void PutVariable(Bytes& out, std::uint32_t value) {
  std::uint8_t groups[5];
  int count = 0;
  do {
    groups[count++] = static_cast<std::uint8_t>(value & 0x7Fu);
    value >>= 7;
  } while (value != 0);
  while (count > 1) PutU8(out, groups[--count] | 0x80u);
  PutU8(out, groups[0]);
}

// A meta event is 0xFF, its type, the data's length as a variable-length quantity, then the data.
Bytes Meta(unsigned type, const Bytes& data) {
  Bytes bytes{0xFF, static_cast<std::uint8_t>(type)};
  PutVariable(bytes, static_cast<std::uint32_t>(data.size()));
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

Bytes Text(std::string_view text) {
  Bytes bytes;
  PutText(bytes, text);
  return bytes;
}

// Sorted events, then the end of the track exactly at `length`.
void PutTrack(Bytes& out, std::vector<Event> events, std::uint32_t length) {
  // The sort is stable, so events with equal tick and rank keep the order they were pushed in. A
  // part's name therefore stays before its program and controllers.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return std::tie(a.tick, a.rank) < std::tie(b.tick, b.rank);
  });
  Bytes body;
  std::uint32_t now = 0;
  for (const Event& event : events) {
    PutVariable(body, event.tick - now);
    body.insert(body.end(), event.bytes.begin(), event.bytes.end());
    now = event.tick;
  }
  // The end-of-track event's delta places it at `length`, so every track ends at the tune's length
  // even after trailing silence.
  PutVariable(body, length - now);
  const Bytes end = Meta(0x2F, {});
  body.insert(body.end(), end.begin(), end.end());

  PutText(out, "MTrk");
  PutU32BE(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

std::vector<Event> ConductorEvents(const Tune& tune) {
  std::vector<Event> events;
  if (!tune.title.empty()) events.push_back({0, 0, Meta(0x03, Text(tune.title))});
  // The time signature stores the beat unit as a power of two: 8 gives 3, since 1 << 3 is 8.
  int unitPower = 0;
  while ((1 << unitPower) < tune.beatUnit) ++unitPower;
  // 24 MIDI clocks to the metronome click, 8 thirty-seconds to the quarter.
  events.push_back({0, 0,
                    Meta(0x58, {static_cast<std::uint8_t>(tune.beatsPerBar),
                                static_cast<std::uint8_t>(unitPower), 24, 8})});
  const std::uint32_t microsPerQuarter = MicrosPerQuarter(tune);
  // Set tempo is three bytes of microseconds per quarter, most significant byte first.
  events.push_back({0, 0,
                    Meta(0x51, {static_cast<std::uint8_t>(microsPerQuarter >> 16),
                                static_cast<std::uint8_t>(microsPerQuarter >> 8),
                                static_cast<std::uint8_t>(microsPerQuarter)})});
  for (const TuneMarker& marker : tune.markers)
    events.push_back({marker.tick, 0, Meta(0x06, Text(marker.name))});
  return events;
}

std::vector<Event> PartEvents(const TuneTrack& track) {
  const auto channel = static_cast<std::uint8_t>(track.channel);
  // A control change is status 0xB0 plus the channel, 0..15.
  const auto control = [&](unsigned number, int value) {
    return Bytes{static_cast<std::uint8_t>(0xB0u | channel), static_cast<std::uint8_t>(number),
                 static_cast<std::uint8_t>(value)};
  };
  std::vector<Event> events;
  events.push_back({0, 0, Meta(0x03, Text(track.name))});
  events.push_back(
      {0,
       0,
       {static_cast<std::uint8_t>(0xC0u | channel), static_cast<std::uint8_t>(track.program)}});
  events.push_back({0, 0, control(kVolume, track.volume)});
  events.push_back({0, 0, control(kPan, track.pan)});
  events.push_back({0, 0, control(kReverb, track.reverb)});
  events.push_back({0, 0, control(kChorus, track.chorus)});
  for (const TuneNote& note : track.notes) {
    const auto key = static_cast<std::uint8_t>(note.key);
    events.push_back({note.start,
                      2,
                      {static_cast<std::uint8_t>(0x90u | channel), key,
                       static_cast<std::uint8_t>(note.velocity)}});
    events.push_back({note.start + note.length,
                      1,
                      {static_cast<std::uint8_t>(0x80u | channel), key,
                       static_cast<std::uint8_t>(kReleaseVelocity)}});
  }
  return events;
}

}  // namespace

Bytes EncodeMidi(const Tune& tune) {
  Bytes out;
  PutText(out, "MThd");
  PutU32BE(out, 6);
  PutU16BE(out, 1);  // format 1: tracks played together
  PutU16BE(out, static_cast<unsigned>(tune.tracks.size() + 1));
  PutU16BE(out, Tune::kTicksPerQuarter);
  PutTrack(out, ConductorEvents(tune), tune.length);
  for (const TuneTrack& track : tune.tracks) PutTrack(out, PartEvents(track), tune.length);
  return out;
}

std::uint32_t MicrosPerQuarter(const Tune& tune) {
  // Rounds to the nearest microsecond. Tempo 120 gives 60000060 / 120 = 500000. Tempo 70 gives
  // 857143, where plain division would give 857142.
  return static_cast<std::uint32_t>((60'000'000 + tune.tempo / 2) / tune.tempo);
}

}  // namespace assetgen
