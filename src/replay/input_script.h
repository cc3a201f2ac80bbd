// The simulator's input: what is held during each frame, read from a script of
// runs of frames, one run a line.
//
//   # comment
//   COUNT KEYS    e.g. "64 Z" or "1 -"
//
// KEYS is "-" for nothing held, or letters each at most once, in any order:
// U D L R Z X Q for the pad bits, E for Escape down, W for the window being
// closed during the frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>


// What the backend answers during one frame.
struct FrameInput {
  std::uint32_t padBits = 0;
  bool escapeDown = false;   // the Escape key, read at the top of the frame
  bool closeWindow = false;  // the window is closed during the frame

  bool operator==(const FrameInput&) const = default;
};

// COUNT consecutive frames with the same input.
struct ScriptRun {
  std::int64_t count = 0;
  FrameInput input;
};

struct InputScript {
  std::vector<ScriptRun> runs;

  // The number of frames the script covers.
  std::int64_t Length() const;
};

// Parses a whole script. `source` names it in error messages ("file:line: ...").
// On failure returns false with a one-line message in `error` and leaves
// `script` untouched.
bool ParseInputScript(std::string_view text, std::string_view source, InputScript& script,
                      std::string& error);

// Hands out a script's inputs frame by frame; past the end, nothing is held.
class ScriptCursor {
 public:
  explicit ScriptCursor(const InputScript& script) : script_(script) {}

  FrameInput Next();

 private:
  const InputScript& script_;
  std::size_t run_ = 0;
  std::int64_t usedInRun_ = 0;
};

