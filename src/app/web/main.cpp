// The game in a browser page: the same Session as the desktop, stepped from
// the page's animation frames at 60 steps a second.
//
// A page must hand control back after every callback, so the loop of the
// desktop's main is turned inside out: each animation frame asks the pacing
// rule how many steps are due and runs that many frames.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include "app/player_settings.h"
#include "session/session.h"
#include "app/web/page.h"
#include "platform/pacing.h"
#include "platform/program.h"
#include "replay/input_script.h"
#include "replay/replay_text.h"
#include "replay/state_json.h"
#include "storage/record_file.h"

namespace {

Session session;

constexpr std::uint64_t kTicksPerSecond = 1000000;  // the stepper counts microseconds

RefreshStepper stepper;
bool running = false;
// Test pages may ask to stop after this many frames, leaving the last one
// on the canvas to be looked at.
double stopAfter = -1;
double framesRun = 0;

// Watching a replay, as the desktop's --replay does: the game reads only the
// replay's keys, and after they end runs on with nothing held, so a lost
// game falls to its game-over screen, which stays until Escape.
struct Watching {
  Replay replay;
  std::optional<ScriptCursor> cursor;
  std::int64_t frame = 0;
  bool paused = false;
  bool xWasDown = false;
};
std::optional<Watching> watching;
// The frames up to a replay's first game run unseen, this many at most in
// one animation frame, so the page keeps answering through a long wait on
// the title.
constexpr int kMostSkippedPerAnimationFrame = 3000;

std::uint64_t Now() { return static_cast<std::uint64_t>(corvanet_page_now() * 1000.0); }

// The player's settings.toml, in the page's folder that browser storage
// keeps: the sound levels the keys set are written back there, and keys are
// rebound there, as on the desktop.
void UsePagesSettings() {
  CommandLine line;
  line.settingsFile = "settings.toml";
  UsePlayerSettings(line);
}

void Stop() {
  running = false;
  SavePlayerSettings();
  session.Finish();
  corvanet_page_stopped();
}

void Begin() {
  watching.reset();
  SetRecordFolder(".");  // watching kept none
  // The page's address may fix the seed (tests compare frames with the
  // desktop's); otherwise runs started in different seconds play
  // differently. With the player's key the clock is the nonce the seed is
  // derived from, so the replays can be signed.
  const double seed = corvanet_page_number("seed");
  const bool seeded = seed >= 0 && seed <= 4294967295.0;
  const auto now = static_cast<std::uint32_t>(std::time(nullptr));
  PlayerKey key;
  const bool signing = !seeded && corvanet_page_player_key(key.publicKey.data()) != 0;
  // Each game played with the key begins afresh from a nonce of its own.
  if (signing) session.SignReplays(key, now, [] { return static_cast<std::uint64_t>(std::time(nullptr)); });
  // The canvas is always there: the page's start cannot fail.
  session.Start(seeded ? static_cast<std::uint32_t>(seed) : signing ? DerivedSeed(key.publicKey, now) : now,
                Maths::kGame, UsePagesSettings);
  // Test pages may start from fields set as the simulator's --state sets them.
  if (char* text = corvanet_page_text("state")) {
    StateFields fields;
    std::string error;
    if (fields.Read(text, error)) ApplyState(fields, session.State(), error);
    std::free(text);
  }
  stepper = MakeRefreshStepper(kTicksPerSecond);
  framesRun = 0;
  // Every game is kept as last.replay (and best.replay for a record), in
  // the folder browser storage keeps.
  running = session.Begin(/*keepReplays=*/true);
  if (!running) Stop();
}

// The replay in `text`; false, with the reason shown on the page, when it
// cannot be read.
bool ReadReplay(const char* text, Replay& replay) {
  std::string problem;
  if (ParseReplay(text, "replay", replay, problem)) return true;
  corvanet_page_problem(problem.c_str());
  return false;
}

// Starts watching `replay`. Watching keeps no record and no replay.
void BeginWatching(Replay replay) {
  watching.reset();
  watching.emplace();
  watching->replay = std::move(replay);
  watching->cursor.emplace(watching->replay.script);
  session.StartReplay(watching->replay.header, [] {
    SetRecordFolder(nullptr);
    UsePagesSettings();
  });
  stepper = MakeRefreshStepper(kTicksPerSecond);
  framesRun = 0;
  running = session.Begin(/*keepReplays=*/false);
  if (!running) Stop();
}

// One frame of a replay as the viewer's keys have it: Escape stops, X pauses
// and resumes, Tab held runs four frames for each one shown.
void WatchFrame() {
  Watching& w = *watching;
  const ReplayHeader& header = w.replay.header;
  const bool xDown = (ReadPadBits() & kPadX) != 0;
  if (IsKeyDown(kKeyEscape) != 0) {
    Stop();
    return;
  }
  if (xDown && !w.xWasDown && w.frame > header.firstFrame) w.paused = !w.paused;
  w.xWasDown = xDown;
  if (w.paused) return;  // the last frame stays on the canvas
  const int steps = IsKeyDown(kKeyTab) != 0 ? 4 : 1;
  for (int step = 0; step < steps && running; ++step) {
    const FrameInput input = w.frame < header.frames ? w.cursor->Next() : FrameInput{};
    ++w.frame;
    if (input.escapeDown) {
      Stop();
      return;
    }
    SetFrameOutput(step + 1 < steps ? FrameOutput::kUnseen : FrameOutput::kShown);
    FrameOutcome outcome;
    if (!session.PlayFrame(input.padBits, outcome)) {
      Stop();
      return;
    }
    framesRun += 1;
  }
}

// Up to the replay's first game as fast as the logic runs, unseen and unheard.
void SkipToFirstGame() {
  Watching& w = *watching;
  SetFrameOutput(FrameOutput::kSkipped);
  for (int i = 0; i < kMostSkippedPerAnimationFrame && running && w.frame < w.replay.header.firstFrame; ++i) {
    const FrameInput input = w.frame < w.replay.header.frames ? w.cursor->Next() : FrameInput{};
    ++w.frame;
    FrameOutcome outcome;
    if (input.escapeDown || !session.PlayFrame(input.padBits, outcome)) {
      Stop();
      return;
    }
    framesRun += 1;
  }
  SetFrameOutput(FrameOutput::kShown);
  // The first frame shown is paced from here.
  stepper = MakeRefreshStepper(kTicksPerSecond);
}

}  // namespace

extern "C" {

// Each of the page's animation frames: the steps due, unless the page is hidden.
void corvanet_animation_frame() {
  if (!running) return;
  // While the page is hidden or in the background the game stands still;
  // the pacing rule sees the gap as a stall and starts its schedule afresh.
  if (corvanet_page_halted() != 0) return;
  if (watching && watching->frame < watching->replay.header.firstFrame) {
    SkipToFirstGame();
    return;
  }
  const int steps = StepsDue(stepper, Now());
  if (watching) {
    for (int i = 0; i < steps && running; ++i) WatchFrame();
    KeepPlayerSettings();
    corvanet_storage_sync();
    return;
  }
  for (int i = 0; i < steps && running; ++i) {
    FrameOutcome outcome;
    if (!session.PlayFrame(ReadPadBits(), outcome)) {
      Stop();
      break;
    }
    // The replay just written is signed, kept and sent by the page.
    if (outcome.gameLost || outcome.gameQuit) corvanet_page_game_ended(outcome.gameLost ? 1 : 0);
    framesRun += 1;
    if (framesRun == stopAfter) running = false;
  }
  KeepPlayerSettings();
  corvanet_storage_sync();
}

// For the page's tests: the frames run since the game started, and the
// game's state in the simulator's dump format. The caller frees the text.
double corvanet_frames_run() { return framesRun; }

char* corvanet_state_text() {
  return TextForPage(StateText(session.State()));
}

void corvanet_restart() {
  if (!running) Begin();
}

// A replay to watch in place of whatever runs now (a file dropped on the
// page); 0 when it cannot be read, and whatever runs goes on.
int corvanet_watch(const char* text) {
  Replay replay;
  if (!ReadReplay(text, replay)) return 0;
  if (running) {
    running = false;
    session.Finish();
  }
  BeginWatching(std::move(replay));
  return 1;
}

void corvanet_storage_ready() {
  if (corvanet_page_scripted() != 0) {
    corvanet_page_run_address_script();
    return;
  }
  stopAfter = corvanet_page_number("frames");
  // ?replay=URL: the page fetched (and checked) it before calling here.
  char* replay = corvanet_page_replay_text();
  if (replay != nullptr) {
    Replay read;
    if (ReadReplay(replay, read)) {
      BeginWatching(std::move(read));
    } else {
      corvanet_page_stopped();
    }
    std::free(replay);
  } else {
    Begin();
  }
  corvanet_page_animate();
}

}  // extern "C"

int main() {
  // Emscripten starts every program with a umask of 0777, so a file the game
  // makes readable "as the umask allows" would be readable by no one, and the
  // record file could never be read back. The usual mask of a desktop session:
  umask(022);
  corvanet_storage_open();
  return 0;
}
