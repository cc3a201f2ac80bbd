// Recorded platform calls as the simulator's event lines.
//
// A call is a JSON array: the operation's name, then its arguments in the
// order the game passed them. A picture or sound handle is shown as the file
// it was loaded from, followed for sheet tiles by the tile number; a colour as
// [r, g, b]; a tune's play mode as "loop" or "once".
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/headless/headless.h"

namespace sim {

// e.g. ["DrawPicture", 10, 20, "./data/char.bmp", 7] or ["PlayTune", "./data/t.mid", "loop"].
nlohmann::ordered_json CallToJson(const headless::Call& call);

// {"frame": frame, "calls": [...]}, one line of the events output.
nlohmann::ordered_json FrameEvent(std::int64_t frame, const std::vector<headless::Call>& calls);

}  // namespace sim
