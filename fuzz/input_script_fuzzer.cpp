// The simulator's input-script reader on any bytes.
//
// A script it refuses gets one message naming the script and the line, and
// the script passed in is left as it was. A script it takes is written back
// out run by run and read again to the same runs, every count is in range,
// the length is the sum of the counts, and the cursor hands out exactly those
// frames and then nothing held.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/platform.h"
#include "replay/input_script.h"

namespace {

constexpr std::string_view kSource = "fuzz.script";

struct Letter {
  char letter;
  std::uint32_t bit;
};
constexpr Letter kLetters[] = {{'U', kPadUp}, {'D', kPadDown}, {'L', kPadLeft}, {'R', kPadRight},
                               {'Z', kPadZ},  {'X', kPadX},    {'Q', kPadQ}};

std::string Written(const InputScript& script) {
  std::string text;
  for (const ScriptRun& run : script.runs) {
    std::string keys;
    for (const Letter& l : kLetters) {
      if ((run.input.padBits & l.bit) != 0) keys += l.letter;
    }
    if (run.input.escapeDown) keys += 'E';
    if (run.input.closeWindow) keys += 'W';
    text += std::to_string(run.count) + " " + (keys.empty() ? "-" : keys) + "\n";
  }
  return text;
}

bool SameRuns(const InputScript& a, const InputScript& b) {
  return std::equal(a.runs.begin(), a.runs.end(), b.runs.begin(), b.runs.end(),
                    [](const ScriptRun& x, const ScriptRun& y) {
                      return x.count == y.count && x.input == y.input;
                    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  InputScript script;
  script.runs.push_back({7, {kPadZ, false, false}});
  const InputScript untouched = script;
  std::string error;
  if (!ParseInputScript(text, kSource, script, error)) {
    fuzz::Check(error.rfind(std::string(kSource) + ":", 0) == 0, "the message does not name the script");
    fuzz::Check(error.find('\n') == std::string::npos, "the message is not one line");
    fuzz::Check(SameRuns(script, untouched), "a refused script changed the one passed in");
    return 0;
  }

  std::int64_t total = 0;
  for (const ScriptRun& run : script.runs) {
    fuzz::Check(run.count >= 1 && run.count <= 2147483647, "a count out of range was taken");
    total += run.count;
  }
  fuzz::Check(script.Length() == total, "the length is not the sum of the counts");

  InputScript again;
  fuzz::Check(ParseInputScript(Written(script), kSource, again, error), "a written script was refused");
  fuzz::Check(SameRuns(script, again), "a written script read back differently");

  // The first frames as the cursor hands them out, and what comes after.
  ScriptCursor cursor(script);
  std::int64_t handed = 0;
  for (const ScriptRun& run : script.runs) {
    for (std::int64_t i = 0; i < run.count && handed < 4096; ++i, ++handed) {
      fuzz::Check(cursor.Next() == run.input, "the cursor handed out another input");
    }
  }
  if (handed == total) fuzz::Check(cursor.Next() == FrameInput{}, "something held past the end");
  return 0;
}
