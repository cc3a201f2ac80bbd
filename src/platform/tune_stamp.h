// What a tune's recording (NAME.ogg beside NAME.mid in the data folder) says
// about itself in its Vorbis comments, written by the asset generator and read
// by the backends. A recording stands for its MIDI file only while the stamp
// it carries is the stamp of that file's bytes: a player's own MIDI file is
// played by the synthesiser instead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform_common {

// The comment holding the MIDI file's stamp, as 16 lower-case hex digits.
inline constexpr const char kTuneStampTag[] = "MIDISTAMP";
inline constexpr std::size_t kTuneStampDigits = 16;
// Where a looped play comes back to and how long each pass is, in samples
// (the names the mixer's Ogg player reads).
inline constexpr const char kLoopStartTag[] = "LOOPSTART";
inline constexpr const char kLoopLengthTag[] = "LOOPLENGTH";

// 64-bit FNV-1a of the bytes: enough to tell an edited file from the one that
// was recorded, which is all it is asked.
inline std::uint64_t TuneStamp(const std::uint8_t* bytes, std::size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3u;
  }
  return hash;
}

// The stamp as the comment writes it: 16 lower-case hex digits.
inline void TuneStampText(std::uint64_t stamp, char (&text)[kTuneStampDigits + 1]) {
  constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < kTuneStampDigits; ++i) {
    text[kTuneStampDigits - 1 - i] = kDigits[stamp & 0xfu];
    stamp >>= 4;
  }
  text[kTuneStampDigits] = '\0';
}

}  // namespace platform_common
