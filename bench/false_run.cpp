// Writes to standard output a signed replay of five hours (the most the
// board re-plays by default) whose first checkpoint is false: what an
// attacker sends to spend the board's verifiers. Games are started and lost
// one after another for the whole time, so a re-play to the end does the
// work of a real long run. bench/measure_false_run.sh times its re-play.
#include <array>
#include <cstdio>

#include "replay/replay_text.h"
#include "replay/signing.h"
#include "platform/platform.h"

int main() {
  std::array<std::uint8_t, kKeySeedSize> seed{};
  seed.fill(0x5a);
  PlayerKey key;
  if (!PlayerKeyFromSeed(seed, key)) return 1;
  Replay replay;
  replay.header.format = kSignedReplayFormat;
  replay.header.game = GameVersion();
  replay.header.key = key.publicKey;
  replay.header.nonce = 1;
  replay.header.seed = DerivedSeed(key.publicKey, replay.header.nonce);
  replay.header.firstFrame = 11;
  constexpr std::int64_t kFrames = 5 * 60 * 60 * 60;
  replay.script.runs.push_back({11, {}});
  while (replay.script.Length() + 5000 <= kFrames) {
    replay.script.runs.push_back({1, {kPadZ, false, false}});
    replay.script.runs.push_back({10, {}});
    replay.script.runs.push_back({1, {kPadZ, false, false}});
    replay.script.runs.push_back({4988, {}});
  }
  replay.script.runs.push_back({kFrames - replay.script.Length(), {}});
  replay.header.frames = replay.script.Length();
  // Any hashes will do: the first is already false.
  replay.header.checkpoints.assign(static_cast<std::size_t>(kFrames / kCheckpointFrames), 0x0123456789abcdefULL);
  const std::string text = SignedReplayText(replay.header, replay.script, key);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
