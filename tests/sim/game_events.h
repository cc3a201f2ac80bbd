// What whole-game runs of the simulator expect to hear and to find on disk:
// the sound events of the game, and the record file's name and exact text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "record_text.h"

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

// The record file's name and bytes.
using testsupport::kRecordName;
using testsupport::RecordText;

}  // namespace simtest
