// Prints src/state/trig_tables.h: corvanet-trig-constants > src/state/trig_tables.h
#include <cstdio>

#include "trig/exact_constants.h"

// Writes the header text built from trigconst's exact constants to standard output.
int main() {
  std::fputs(trigconst::HeaderText(trigconst::ExactConstants()).c_str(), stdout);
  return 0;
}
