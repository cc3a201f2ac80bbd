// corvanet-sim: the game without a window, driven by a script and reporting
// as JSON. See command_line.h.
#include <cstddef>
#include <span>

#include "sim/command_line.h"

int main(int argc, char** argv) {
  const auto count = static_cast<std::size_t>(argc - 1);
  return sim::RunCommandLine(std::span<const char* const>(argv + 1, count));
}
