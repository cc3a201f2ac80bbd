#include "soak/soak_run.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "platform/headless/headless.h"
#include "sim/simulation.h"

namespace soak {
namespace {

// The inputs of a run as an input script, one line per run of equal frames.
class ScriptWriter {
 public:
  explicit ScriptWriter(const std::string& path) {
    if (!path.empty()) out_.open(path, std::ios::binary);
  }
  ~ScriptWriter() { Flush(); }
  ScriptWriter(const ScriptWriter&) = delete;
  ScriptWriter& operator=(const ScriptWriter&) = delete;

  bool Failed() const { return out_.is_open() && !out_; }

  void Add(const FrameInput& input) {
    if (!out_.is_open()) return;
    if (count_ > 0 && input == last_) {
      ++count_;
      return;
    }
    Flush();
    last_ = input;
    count_ = 1;
  }

 private:
  void Flush() {
    if (count_ == 0) return;
    static constexpr struct {
      std::uint32_t bit;
      char letter;
    } kLetters[] = {{kPadUp, 'U'}, {kPadDown, 'D'}, {kPadLeft, 'L'}, {kPadRight, 'R'},
                    {kPadZ, 'Z'},  {kPadX, 'X'},    {kPadQ, 'Q'}};
    std::string keys;
    for (const auto& l : kLetters) {
      if ((last_.padBits & l.bit) != 0) keys += l.letter;
    }
    out_ << count_ << ' ' << (keys.empty() ? "-" : keys) << '\n';
    count_ = 0;
  }

  std::ofstream out_;
  FrameInput last_;
  std::int64_t count_ = 0;
};

bool LastLifeLost(const std::vector<headless::Call>& calls) {
  return std::any_of(calls.begin(), calls.end(), [](const headless::Call& call) {
    return call.op == headless::Op::PlayTune && call.ints[0] == 1;
  });
}

// Follows the games of one session from frame to frame.
class Referee {
 public:
  Referee(SoakReport& report, std::optional<int>& expectedRecord)
      : report_(report), expectedRecord_(expectedRecord) {}

  // Looks at the state a frame left, given the one before it and the sound
  // calls it made; false once something is wrong, with report.failure saying
  // what.
  bool Judge(const GameState& before, const GameState& after,
             const std::vector<headless::Call>& calls) {
    if (const std::string broken = BrokenRule(after); !broken.empty()) return Fail(broken);
    const bool started = before.scene == Scene::kTitle && after.scene == Scene::kPlay;
    if (started) {
      ++report_.gamesStarted;
      ++report_.gamesByBand[static_cast<std::size_t>(std::min(after.progress / 1000, kStartingBands - 1))];
    } else if (after.scene != Scene::kTitle && after.score < before.score) {
      return Fail("the score fell from " + std::to_string(before.score) + " to " +
                  std::to_string(after.score) + " within a game");
    }
    if (after.scene == Scene::kPlay && before.paused == 0 && after.paused != 0) ++report_.pauses;
    if (before.scene == Scene::kPlay && before.paused != 0 && after.scene == Scene::kTitle) ++report_.gamesQuit;
    if (after.scene == Scene::kPlay && after.paused == 0 && after.progress == 5000) ++report_.framesAtTopProgress;
    report_.mostExtends = std::max(report_.mostExtends, after.extendCount);

    // Counted as the frame found the pools, so that a frame run with a pool
    // full (every new record landing in slot 0) shows.
    const PoolCounts live = LiveSlots(before);
    for (std::size_t i = 0; i < live.size(); ++i) {
      report_.peak[i] = std::max(report_.peak[i], live[i]);
      if (live[i] == kPoolSizes[i]) ++report_.framesFull[i];
    }

    // The jingle plays once, and only for the last life: this frame's score
    // was offered to the record.
    if (LastLifeLost(calls)) {
      ++report_.gamesLost;
      report_.bestScore = std::max(report_.bestScore, after.score);
      if (!expectedRecord_ || after.score > *expectedRecord_) expectedRecord_ = after.score;
      const std::optional<int> stored = StoredRecord();
      if (stored != expectedRecord_) {
        return Fail("the record file holds " + (stored ? std::to_string(*stored) : "no record") +
                    " after a game lost with " + std::to_string(after.score) +
                    "; the best so far is " + std::to_string(*expectedRecord_));
      }
    }
    return true;
  }

 private:
  bool Fail(const std::string& problem) {
    report_.failure = problem;
    return false;
  }

  SoakReport& report_;
  std::optional<int>& expectedRecord_;
};

constexpr int kLongGameLives = 40;

}  // namespace

SoakReport RunSoak(const SoakOptions& options) {
  SoakReport report;
  ScriptWriter script(options.scriptPath);
  // Whatever an earlier run left in this folder counts as the record to beat.
  std::optional<int> expectedRecord = StoredRecord();
  auto before = std::make_unique<GameState>();
  // A script replays only what the keys did: a run that writes one leaves the
  // state to the game alone.
  const bool touchState = options.scriptPath.empty();
  std::uint32_t seed = options.firstSeed;
  while (report.frames < options.frames && report.Passed()) {
    const std::int64_t sessionEnd = std::min(options.frames, report.frames + options.sessionFrames);
    sim::Session session(seed);
    Player player(seed);
    Dice fillDice(~static_cast<std::uint64_t>(seed));
    Referee referee(report, expectedRecord);
    ++report.sessions;
    const std::string where = " (seed " + std::to_string(seed) + ", frame ";
    if (!session.Begin(false)) {
      report.failure = "the headless window reported closed before the first frame";
      break;
    }
    std::vector<headless::Call> calls;
    for (std::int64_t frame = 0; report.frames < sessionEnd; ++frame) {
      GameState& state = session.State();
      if (touchState && options.fillEvery > 0 && state.scene == Scene::kPlay && state.paused == 0 &&
          fillDice.OneIn(options.fillEvery)) {
        FillPools(state, fillDice);
        ++report.fills;
      }
      // Some games get spare lives enough to last: a random player seldom
      // survives long enough to see the top band otherwise.
      if (touchState && state.scene == Scene::kPlay && before->scene == Scene::kTitle && fillDice.OneIn(3)) {
        state.lives = kLongGameLives;
        ++report.longGames;
      }
      *before = state;
      const FrameInput input = player.Next(state);
      script.Add(input);
      const bool goOn = session.Frame(input, calls);
      ++report.frames;
      if (!goOn) {
        report.failure = "the loop ended without Escape or a closed window";
      } else {
        referee.Judge(*before, session.State(), calls);
      }
      if (!report.Passed()) {
        report.failure += where + std::to_string(frame) + ")";
        break;
      }
    }
    session.Finish();
    ++seed;
  }
  if (report.Passed() && script.Failed()) report.failure = "the input script could not be written";
  return report;
}

void PrintReport(const SoakReport& r, std::ostream& out) {
  out << "frames " << r.frames << " in " << r.sessions << " sessions\n"
      << "games started " << r.gamesStarted << " (by starting band:";
  for (std::int64_t n : r.gamesByBand) out << ' ' << n;
  out << "), lost " << r.gamesLost << ", quit " << r.gamesQuit << ", pauses " << r.pauses << '\n'
      << "games given spare lives to last " << r.longGames << "; frames played at progress 5000 "
      << r.framesAtTopProgress << "\npools driven full " << r.fills << " times\n";
  const char* names[] = {"enemies", "effects", "projectiles", "coins"};
  out << "most live slots at the start of a frame:";
  for (std::size_t i = 0; i < r.peak.size(); ++i) {
    out << ' ' << names[i] << ' ' << r.peak[i] << '/' << kPoolSizes[i] << " (full in "
        << r.framesFull[i] << " frames)";
  }
  out << "\nbest score of a lost game " << r.bestScore << ", most extra lives in a game "
      << r.mostExtends << '\n';
  out << (r.Passed() ? "passed" : "FAILED: " + r.failure) << '\n';
}

}  // namespace soak
