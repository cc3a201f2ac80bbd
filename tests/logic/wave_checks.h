// What tests of the waves share: making the next wave a chosen pattern, and
// checking an enemy against the table entry it was spawned from.
#pragma once

#include <string>

#include "enemies/wave_table.h"
#include "state/game_state.h"

namespace wavetest {

// The one draw of a wave step is RandomUpTo(7), and it is the first draw of
// its frame (nothing before the wave step draws). Seeds the generator with the
// first seed whose first such draw is `pattern`, so the next wave is that
// pattern.
void NextWaveDraws(int pattern);

std::string Where(int band, int pattern);

// An enemy at the end of the frame that spawned it: it took part in that
// frame's behaviour pass, which moved it one step and aged it once, so it had
// age 0 during the pass and has 1 now. No kind turns or halts at age 0.
void ExpectArrived(const Enemy& e, const WaveEntry& w);

}  // namespace wavetest
