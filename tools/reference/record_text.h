// The record file byte for byte, as the game must write it: the one copy that
// every test, fuzzer and the soak compare against or plant. Spelt out here
// rather than taken from the game, so a change to the game's text shows up as
// a failure instead of moving both sides at once.
#pragma once

#include <string>

namespace testsupport {

// "レコード.txt" in UTF-8, whatever the locale.
inline const std::string kRecordName = "\xE3\x83\xAC\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x89.txt";
// "■ハイスコア" in Shift-JIS.
inline const std::string kRecordTitle = "\x81\xA1\x83\x6E\x83\x43\x83\x58\x83\x52\x83\x41";
// "あなたのハイスコアは": 20 bytes, so the number always starts at byte 20.
inline const std::string kRecordPrefix =
    "\x82\xA0\x82\xC8\x82\xBD\x82\xCC\x83\x6E\x83\x43\x83\x58\x83\x52\x83\x41\x82\xCD";
// "点です★".
inline const std::string kRecordSuffix = "\x93\x5F\x82\xC5\x82\xB7\x81\x9A";

// The title line, CR LF, then the score line with no line break after it.
inline std::string RecordText(const std::string& number) {
  return kRecordTitle + "\r\n" + kRecordPrefix + number + kRecordSuffix;
}
inline std::string RecordText(int score) { return RecordText(std::to_string(score)); }

}  // namespace testsupport
