// The desktop program: read the command line, choose where the data and the
// record are, start the session with the player's settings, run frames until
// Escape or the window's close button, and close down.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "app/command_line.h"
#include "app/player_settings.h"
#include "app/session.h"
#include "platform/program.h"
#include "replay/player_key.h"
#include "replay/replay_file.h"
#include "replay/replay_text.h"
#include "storage/data_folder.h"
#include "storage/record_file.h"
#include "storage/user_folders.h"

namespace {

// Started beside a data/ folder (a clone, ./play.sh, the tests) the game
// reads it and keeps its record there, as it always has. Started anywhere
// else it is an installed game: the data installed with the program, and the
// record in the player's own data folder, never in the folder they happened
// to start it from. Replays go into replays/ beside the record.
void ChooseFolders() {
  if (WorkingFolderHasData()) return;
  char folder[kFolderPathMax];
  if (InstalledDataFolder(CORVANET_DATA_FROM_PROGRAM, folder, sizeof folder)) SetDataFolder(folder);
  char replays[kFolderPathMax];
  if (!UserFolderPath(UserFolder::kData, folder, sizeof folder) || !SetRecordFolder(folder) ||
      std::snprintf(replays, sizeof replays, "%s/replays", folder) >= static_cast<int>(sizeof replays) ||
      !SetReplayFolder(replays)) {
    SetRecordFolder(nullptr);
    SetReplayFolder(nullptr);
  }
}

// The player's key, when they have one: their replays are then signed, so
// a run can be shown and proven. Playing never makes a key (that happens
// when a player first needs one); one that cannot be read says why, once,
// and the replays stay unsigned.
std::optional<PlayerKey> PlayersKey() {
  std::string path;
  struct stat info {};
  if (!PlayerKeyPath(path) || stat(path.c_str(), &info) != 0) return std::nullopt;
  PlayerKey key;
  std::string problem;
  if (!ReadPlayerKey(path, key, problem)) {
    std::fprintf(stderr, "corvanet: replays unsigned: %s\n", problem.c_str());
    return std::nullopt;
  }
  return key;
}

// The frames of a player's session, each game kept as a replay when it ends.
void PlaySession(Session& session) {
  for (;;) {
    FrameOutcome outcome;
    const bool goOn = session.PlayFrame(ReadPadBits(), outcome);
    KeepPlayerSettings();
    if (!goOn) return;
  }
}

// Watching a replay, with the viewer's own keys: Escape stops, X pauses and
// resumes, Tab held runs four frames for each one shown. The game reads only
// the replay's keys; after they end it runs on with nothing held, so a lost
// game falls to its game-over screen, which stays until Escape.
void WatchReplay(Session& session, const Replay& replay) {
  const ReplayHeader& header = replay.header;
  ScriptCursor cursor(replay.script);
  std::int64_t frame = 0;
  bool paused = false;
  bool xWasDown = false;
  for (;;) {
    const bool xDown = (ReadPadBits() & kPadX) != 0;
    if (IsKeyDown(kKeyEscape) != 0) return;
    if (xDown && !xWasDown && frame > header.firstFrame) paused = !paused;
    xWasDown = xDown;
    if (paused) {
      // The last frame again, paced, while the window is kept answering.
      SetFrameOutput(FrameOutput::kShown);
      PresentFrame();
      if (PumpMessages() != 0) return;
      continue;
    }
    // Up to the game's first frame as fast as the logic runs, unseen and
    // unheard; from there one frame shown at a time, or one in four at speed.
    const int steps = frame < header.firstFrame ? 1 : IsKeyDown(kKeyTab) != 0 ? 4 : 1;
    for (int step = 0; step < steps; ++step, ++frame) {
      const FrameInput input = frame < header.frames ? cursor.Next() : FrameInput{};
      if (input.escapeDown) return;
      SetFrameOutput(frame < header.firstFrame ? FrameOutput::kSkipped
                     : step + 1 < steps        ? FrameOutput::kUnseen
                                               : FrameOutput::kShown);
      FrameOutcome outcome;
      const bool goOn = session.PlayFrame(input.padBits, outcome);
      KeepPlayerSettings();
      if (!goOn) return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line;
  std::string problem;
  switch (ParseCommandLine(argc, argv, line, problem)) {
    case CommandOutcome::kHelp: PrintUsage(stdout); return 0;
    case CommandOutcome::kVersion: PrintVersion(stdout); return 0;
    case CommandOutcome::kBad: std::fprintf(stderr, "%s\n", problem.c_str()); return 2;
    case CommandOutcome::kPlay: break;
  }
  // A replay is read whole, and refused, before any window opens. Watching
  // it keeps no record and no replay: its game is not the player's.
  Replay replay;
  const bool watching = !line.replay.empty();
  if (watching) {
    if (!ReadReplayFile(line.replay.c_str(), replay, problem)) {
      std::fprintf(stderr, "corvanet: %s\n", problem.c_str());
      return 2;
    }
  }
  ChooseFolders();
  if (watching) {
    SetRecordFolder(nullptr);
    SetReplayFolder(nullptr);
  }

  // The only place the game reads the clock: runs started in different
  // seconds play differently. With the player's key the clock is the nonce
  // the seed is derived from, so the replays can be signed.
  const auto now = static_cast<std::uint32_t>(std::time(nullptr));
  const std::optional<PlayerKey> key = watching ? std::nullopt : PlayersKey();
  const auto seed = watching ? replay.header.seed : key ? DerivedSeed(key->publicKey, now) : now;
  Session session;
  if (key) session.SignReplays(*key, now);
  if (!session.Start(seed, [&line] { UsePlayerSettings(line); })) return -1;
  if (session.Begin(/*keepReplays=*/!watching)) {
    if (watching) {
      WatchReplay(session, replay);
    } else {
      PlaySession(session);
    }
  }
  SavePlayerSettings();
  session.Finish();
  return 0;
}
