// What whole-game runs of the simulator expect to hear and to find on disk:
// the sound events of the game, and the record file's name and exact text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace simtest {

inline nlohmann::json Effect(const std::string& sound) {
  return nlohmann::json::array({"PlayEffect", "./data/" + sound + ".wav"});
}

inline const nlohmann::json kStartSound = Effect("cursor33");
inline const nlohmann::json kGameTune =
    nlohmann::json::array({"PlayTune", "./data/quil_town008.mid", "loop"});
inline const nlohmann::json kTapSound = Effect("push28");
inline const nlohmann::json kLanceSound = Effect("puu39");
inline const nlohmann::json kSpreadSound = Effect("pyoro21");
inline const nlohmann::json kBeamSound = Effect("puu51");
inline const nlohmann::json kLevelSound = Effect("puu21");
inline const nlohmann::json kPickupSound = Effect("coin03");
inline const nlohmann::json kExtendSound = Effect("power34");
inline const nlohmann::json kLifeLostSound = Effect("puu08");
inline const nlohmann::json kLastLifeSound = Effect("puu46");
inline const nlohmann::json kJingle =
    nlohmann::json::array({"PlayTune", "./data/quil_jingle001.mid", "once"});

// "レコード.txt" in UTF-8, and its contents in Shift-JIS: "■ハイスコア", CR LF,
// "あなたのハイスコアは", the digits, "点です★", no line break at the end.
inline const std::string kRecordName = "\xE3\x83\xAC\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x89.txt";
inline std::string RecordText(const std::string& digits) {
  return "\x81\xA1\x83\x6E\x83\x43\x83\x58\x83\x52\x83\x41\r\n"
         "\x82\xA0\x82\xC8\x82\xBD\x82\xCC\x83\x6E\x83\x43\x83\x58\x83\x52\x83\x41\x82\xCD" +
         digits + "\x93\x5F\x82\xC5\x82\xB7\x81\x9A";
}

}  // namespace simtest
