// Sound recipes played into samples.
#pragma once

#include <cstdint>
#include <vector>

#include "assetgen/sound_recipe.h"

namespace assetgen::sound {

// The recipe as 16-bit mono samples at kRate: every layer mixed in at its
// start, the whole faded in and out (the first and last samples are 0) and
// scaled so that the loudest sample is the recipe's peak. The same recipe
// always gives the same samples, on any machine.
std::vector<std::int16_t> Synthesise(const Recipe& recipe);

}  // namespace assetgen::sound
