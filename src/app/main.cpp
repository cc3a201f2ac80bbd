// The desktop program: read the command line, choose where the data and the
// record are, start the session with the player's settings, run frames until
// Escape or the window's close button, and close down.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/board_words.h"
#include "app/command_line.h"
#include "app/player_settings.h"
#include "session/session.h"
#include "platform/board_panel.h"
#include "platform/program.h"
#include "replay/player_key.h"
#include "replay/replay_file.h"
#include "replay/replay_text.h"
#include "storage/data_folder.h"
#include "storage/record_file.h"
#include "storage/user_folders.h"
#include "submit/board_client.h"
#include "submit/outbox.h"
#include "submit/sender.h"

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
// a run can be shown and proven. Playing without a board never makes a key
// (KeyForBoard does, when one is set); one that cannot be read says why,
// once, and the replays stay unsigned.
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

// The key to sign with when there is a board to send to: made now if the
// player has none yet, since the board takes signed runs only.
std::optional<PlayerKey> KeyForBoard() {
  std::string path;
  PlayerKey key;
  std::string problem;
  if (!PlayerKeyPath(path)) return std::nullopt;
  if (!ReadOrMakePlayerKey(path, key, problem)) {
    std::fprintf(stderr, "corvanet: replays unsigned, nothing sent to the board: %s\n", problem.c_str());
    return std::nullopt;
  }
  return key;
}

// The outbox lives with the replays.
bool ChooseOutbox() {
  const char* replays = ReplayFolder();
  if (replays == nullptr) return false;
  SetOutboxRoot(replays);
  return true;
}

BoardPanel PanelFor(BoardNews news) {
  switch (news) {
    case BoardNews::kNone: return BoardPanel::kHidden;
    case BoardNews::kSending: return BoardPanel::kSending;
    case BoardNews::kVerified: return BoardPanel::kVerified;
    case BoardNews::kRefused: return BoardPanel::kRefused;
    case BoardNews::kKept: return BoardPanel::kKept;
  }
  return BoardPanel::kHidden;
}

// The board's side of a player's session: a lost game that should go to it
// is put in the outbox for the sender, and its news is shown for as long as
// the game-over screen is; a name the board refused is said on the title.
class BoardSide {
 public:
  BoardSide(Sender& sender, SubmitWhen when) : sender_(sender), when_(when) {}

  void AfterFrame(Session& session, const FrameOutcome& outcome) {
    if (outcome.gameLost && (when_ == SubmitWhen::kEvery || outcome.newRecord)) {
      const std::string* text = session.EndedGame();
      handed_ = text != nullptr && !text->empty() && sender_.Send(*text);
    }
    // The last life's fall comes between the loss and the game-over screen;
    // the news waits for the screen and goes with it.
    const Scene scene = session.State().scene;
    if (outcome.gameStarted || scene == Scene::kTitle) handed_ = false;
    // The words are made again only when something they tell has changed.
    const Shown now{sender_.Changes(), handed_ && scene == Scene::kGameOver, scene == Scene::kTitle};
    if (now == shown_) return;
    shown_ = now;
    if (now.panel) {
      const RunNews news = sender_.LatestNews();
      ShowBoardPanel(PanelFor(news.news), PanelWords(news));
    } else {
      ShowBoardPanel(BoardPanel::kHidden, {});
    }
    const std::string refusal = now.title ? sender_.NameRefusal() : std::string();
    ShowBoardNotice(refusal.empty() ? std::string() : NameRefusedWords(refusal));
  }

 private:
  struct Shown {
    std::uint64_t changes = ~std::uint64_t{0};
    bool panel = false;
    bool title = false;
    bool operator==(const Shown&) const = default;
  };

  Sender& sender_;
  SubmitWhen when_;
  bool handed_ = false;  // the game last lost went to the sender
  Shown shown_;
};

// The frames of a player's session, each game kept as a replay when it ends.
void PlaySession(Session& session, BoardSide* board) {
  for (;;) {
    FrameOutcome outcome;
    const bool goOn = session.PlayFrame(ReadPadBits(), outcome);
    KeepPlayerSettings();
    if (board != nullptr) board->AfterFrame(session, outcome);
    if (!goOn) return;
  }
}

bool IsAddress(const std::string& text) { return text.starts_with("http://") || text.starts_with("https://"); }

// A replay read whole, from a file or a board's address.
bool ReadReplay(const std::string& from, std::string& text, Replay& replay, std::string& problem) {
  if (IsAddress(from)) {
    StartBoardClient();
    if (!FetchText(from, text, problem)) return false;
    return ParseReplay(text, from, replay, problem);
  }
  // The file's own reader says why one cannot be read; the bytes are then
  // read again for sending as they are.
  if (!ReadReplayFile(from.c_str(), replay, problem)) return false;
  std::ifstream file(from, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  text = bytes.str();
  return true;
}

// Exit codes of --submit and --board-top.
constexpr int kAccepted = 0;
constexpr int kRefused = 1;
constexpr int kBadRequest = 2;
constexpr int kUnreachable = 3;

// After --submit's first line, the board's verdict as a second, once it has
// re-played the run (a few seconds for most; given up after two minutes):
// "ID verified rank 3 start 0 best 1200 best-rank 3 new-best", each part
// there when the board says it, or "ID rejected" with its reason on
// standard error. The run is the board's once accepted, so the exit code
// stays that of its acceptance unless it is rejected.
int FollowSubmitted(const std::string& board, const std::string& id) {
  constexpr int kAsks = 240;
  for (int asked = 0; asked < kAsks; ++asked) {
    const std::optional<RunState> run = FetchRun(board, id);
    if (run && run->status == "verified") {
      const std::string place = PlaceWords(PlaceOf(board, id).value_or(RunPlace{}));
      std::printf("%s verified%s%s\n", id.c_str(), place.empty() ? "" : " ", place.c_str());
      return kAccepted;
    }
    if (run && run->status == "rejected") {
      std::printf("%s rejected\n", id.c_str());
      std::fprintf(stderr, "corvanet: the board turned the run down after re-playing it: %s\n", run->reason.c_str());
      return kRefused;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  std::fprintf(stderr, "corvanet: the board has not re-played the run yet; see %s/runs/%s\n", board.c_str(),
               id.c_str());
  return kAccepted;
}

std::string BoardOf(const CommandLine& line, BoardSettings& board) {
  board = PlayerBoard(line, true);
  if (board.url.empty()) {
    std::fprintf(stderr, "corvanet: no score board: give --board URL or set [board] url in settings.toml\n");
  }
  return board.url;
}

// --submit FILE: sends it at once and says what the board made of it; a
// board that could not take it now leaves it in the outbox for the game.
int SubmitFile(const CommandLine& line) {
  BoardSettings board;
  if (BoardOf(line, board).empty()) return kBadRequest;
  std::string text;
  Replay replay;
  std::string problem;
  if (!ReadReplay(line.submit, text, replay, problem)) {
    std::fprintf(stderr, "corvanet: %s\n", problem.c_str());
    return kBadRequest;
  }
  StartBoardClient();
  if (!board.name.empty()) {
    std::string path;
    PlayerKey key;
    if (PlayerKeyPath(path) && ReadPlayerKey(path, key, problem) && key.publicKey == replay.header.key &&
        !ClaimName(board.url, key, board.name, problem)) {
      std::fprintf(stderr, "corvanet: the board did not take the name '%s': %s\n", board.name.c_str(),
                   problem.c_str());
    }
  }
  const SentRun sent = SubmitRun(board.url, text);
  switch (sent.outcome) {
    case Sent::kAccepted:
      std::printf("%s %s\n", sent.id.c_str(), sent.status.c_str());
      std::fflush(stdout);
      return FollowSubmitted(board.url, sent.id);
    case Sent::kRefused:
      std::printf("%s refused\n", DigestText(text).c_str());
      std::fprintf(stderr, "corvanet: the board refused %s: %s\n", line.submit.c_str(), sent.reason.c_str());
      return kRefused;
    case Sent::kLater: break;
  }
  ChooseFolders();
  std::string name;
  const bool kept = ChooseOutbox() && PutInOutbox(text, name);
  std::printf("%s %s\n", DigestText(text).c_str(), kept ? "kept" : "not-sent");
  std::fprintf(stderr, "corvanet: %s; %s\n", sent.reason.c_str(),
               kept ? "kept in the outbox, the game sends it later" : "and it could not be kept in the outbox");
  return kUnreachable;
}

// A name as the terminal should show it: text only, nothing it would obey.
std::string Printable(const std::string& name) {
  std::string shown;
  for (const char c : name) shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
  return shown;
}

int PrintBoardTop(const CommandLine& line) {
  BoardSettings board;
  if (BoardOf(line, board).empty()) return kBadRequest;
  StartBoardClient();
  std::vector<BoardRow> rows;
  std::string problem;
  if (!FetchBoard(board.url, 10, rows, problem)) {
    std::fprintf(stderr, "corvanet: %s\n", problem.c_str());
    return kUnreachable;
  }
  std::printf("%4s  %10s  %7s  %s\n", "rank", "score", "time", "player");
  for (const BoardRow& row : rows) {
    const std::int64_t seconds = row.frames / 60;
    std::printf("%4lld  %10lld  %4lld:%02lld  %s\n", static_cast<long long>(row.rank),
                static_cast<long long>(row.score), static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60), Printable(row.name).c_str());
  }
  if (rows.empty()) std::printf("(no verified runs yet)\n");
  return kAccepted;
}

// --join-code: this key's code, for the page (or another machine) to paste.
// It needs no board: the board hears of it only when the other side joins.
int PrintJoinCode() {
  const std::optional<PlayerKey> key = KeyForBoard();
  if (!key) return kBadRequest;
  StartBoardClient();
  std::printf("%s\n", MakeJoinCode(*key).c_str());
  std::fprintf(stderr,
               "corvanet: paste this code where the other key asks for one (the page's \"join\" field, or "
               "corvanet --join) within %lld minutes; it serves once, and whoever uses it joins your player\n",
               static_cast<long long>(kJoinCodeSeconds / 60));
  return kAccepted;
}

// --join CODE: this key joins the player of the key that showed the code.
int JoinWithCode(const CommandLine& line) {
  BoardSettings board;
  if (BoardOf(line, board).empty()) return kBadRequest;
  JoinOffer offer;
  ParseJoinCode(line.join, offer);  // checked with the command line
  const std::optional<PlayerKey> key = KeyForBoard();
  if (!key) return kBadRequest;
  StartBoardClient();
  Joined joined;
  std::string problem;
  bool refused = false;
  if (!JoinPlayer(board.url, *key, offer, joined, problem, refused)) {
    std::fprintf(stderr, "corvanet: not joined: %s\n", problem.c_str());
    return refused ? kRefused : kUnreachable;
  }
  std::printf("joined: %s, %zu keys\n", Printable(joined.name).c_str(), joined.keys);
  return kAccepted;
}

// Whose run a replay is, as the watching bar says it: the name the board
// shows for it when it came from a board's run, else the key's label as the
// board shows a key without a name, else the file's name.
std::string OwnerOf(const std::string& from, const Replay& replay) {
  constexpr std::string_view kRuns = "/api/v1/runs/";
  const std::size_t runs = from.find(kRuns);
  if (IsAddress(from) && runs != std::string::npos && from.ends_with("/replay")) {
    const std::string id = from.substr(runs + kRuns.size(), from.size() - runs - kRuns.size() - 7);
    const std::optional<RunState> run = FetchRun(from.substr(0, runs), id);
    if (run && !run->name.empty()) return Capitals(run->name);
  }
  if (replay.header.key != PublicKey{}) return "PLAYER " + Capitals(HexText(replay.header.key).substr(0, 8));
  const std::size_t slash = from.find_last_of('/');
  return Capitals(slash == std::string::npos ? from : from.substr(slash + 1));
}

// What the viewer chose at a watched run's end.
enum class AfterWatching { kStop, kPlay, kWatchAgain };

// Watching a replay, with the viewer's own keys: Escape stops, X pauses and
// resumes, Tab held runs four frames for each one shown. The game reads only
// the replay's keys; after they end it runs on with nothing held, so a lost
// game falls to its game-over screen, and there Z plays and X watches again.
// A bar over the frame says whose run it is, its score and how far it has
// come.
AfterWatching WatchReplay(Session& session, const Replay& replay, const std::string& owner) {
  const ReplayHeader& header = replay.header;
  ScriptCursor cursor(replay.script);
  std::int64_t frame = 0;
  bool paused = false;
  std::uint32_t wasDown = ~std::uint32_t{0};  // a key held from before counts only once let go
  std::uint32_t choice = 0;                   // Z or X pressed at the end
  WatchedRun watched{owner, 0, 0, std::max<std::int64_t>(header.frames - header.firstFrame, 0), false};
  std::string bar;
  const auto showBar = [&] {
    const GameState& state = session.State();
    watched.score = state.score;
    watched.played = std::clamp<std::int64_t>(frame - header.firstFrame, 0, watched.total);
    watched.ended = frame >= header.frames && state.scene != Scene::kPlay;
    std::string words = frame >= header.firstFrame ? WatchBarWords(watched) : std::string();
    if (words != bar) ShowWatchBar(bar = std::move(words));
  };
  for (;;) {
    const std::uint32_t down = ReadPadBits();
    const std::uint32_t pressed = down & ~wasDown;
    wasDown = down;
    if (IsKeyDown(kKeyEscape) != 0) return AfterWatching::kStop;
    if (watched.ended) {
      // Taken once let go, so that what comes next does not find it held.
      if ((pressed & (kPadZ | kPadX)) != 0) choice = pressed & (kPadZ | kPadX);
      if ((choice & kPadZ) != 0 && (down & kPadZ) == 0) return AfterWatching::kPlay;
      if ((choice & kPadX) != 0 && (down & kPadX) == 0) return AfterWatching::kWatchAgain;
    } else if ((pressed & kPadX) != 0 && frame > header.firstFrame) {
      paused = !paused;
    }
    if (paused) {
      // The last frame again, paced, while the window is kept answering.
      SetFrameOutput(FrameOutput::kShown);
      PresentFrame();
      if (PumpMessages() != 0) return AfterWatching::kStop;
      continue;
    }
    // Up to the game's first frame as fast as the logic runs, unseen and
    // unheard; from there one frame shown at a time, or one in four at speed.
    const int steps = frame < header.firstFrame ? 1 : IsKeyDown(kKeyTab) != 0 ? 4 : 1;
    for (int step = 0; step < steps; ++step, ++frame) {
      const FrameInput input = frame < header.frames ? cursor.Next() : FrameInput{};
      if (input.escapeDown) return AfterWatching::kStop;
      SetFrameOutput(frame < header.firstFrame ? FrameOutput::kSkipped
                     : step + 1 < steps        ? FrameOutput::kUnseen
                                               : FrameOutput::kShown);
      // The bar as it stands before this frame is presented.
      showBar();
      FrameOutcome outcome;
      const bool goOn = session.PlayFrame(input.padBits, outcome);
      KeepPlayerSettings();
      if (!goOn) return AfterWatching::kStop;
    }
    showBar();
  }
}

// Playing after watching is the program's ordinary start, so it is started
// anew with its own command line less the replay: the player's settings,
// record, key and board exactly as a plain start has them. Returns only if
// that failed.
void PlayInstead(int argc, char** argv) {
  std::vector<char*> arguments;
  for (int i = 0; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (i > 0 && argument == "--replay") {
      ++i;
      continue;
    }
    if (i > 0 && argument.starts_with("--replay=")) continue;
    arguments.push_back(argv[i]);
  }
  arguments.push_back(nullptr);
  execv("/proc/self/exe", arguments.data());
  std::fprintf(stderr, "corvanet: could not start a game after the replay: %s\n", std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line;
  std::string problem;
  switch (ParseCommandLine(argc, argv, line, problem)) {
    case CommandOutcome::kHelp: PrintUsage(stdout); return 0;
    case CommandOutcome::kVersion: PrintVersion(stdout); return 0;
    case CommandOutcome::kBad: std::fprintf(stderr, "%s\n", problem.c_str()); return 2;
    case CommandOutcome::kSubmit: return SubmitFile(line);
    case CommandOutcome::kBoardTop: return PrintBoardTop(line);
    case CommandOutcome::kJoinCode: return PrintJoinCode();
    case CommandOutcome::kJoin: return JoinWithCode(line);
    case CommandOutcome::kPlay: break;
  }
  // A replay is read whole, and refused, before any window opens. Watching
  // it keeps no record and no replay: its game is not the player's.
  Replay replay;
  const bool watching = !line.replay.empty();
  if (watching) {
    std::string text;
    if (!ReadReplay(line.replay, text, replay, problem)) {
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
  // Nothing of the board, not even a connection, unless the player set one.
  const BoardSettings board = watching ? BoardSettings{} : PlayerBoard(line, false);
  const bool toBoard = !board.url.empty() && board.submit != SubmitWhen::kNever && SigningAvailable();
  const std::optional<PlayerKey> key = watching ? std::nullopt : toBoard ? KeyForBoard() : PlayersKey();
  Sender sender;
  std::optional<BoardSide> boardSide;
  if (toBoard && key && ChooseOutbox()) {
    StartBoardClient();
    sender.Start(board.url, *key, board.name);
    boardSide.emplace(sender, board.submit);
  }
  Session session;
  const auto settings = [&line] { UsePlayerSettings(line); };
  if (watching) {
    if (!session.StartReplay(replay.header, settings)) return -1;
  } else {
    // Each game played with the key begins afresh from a nonce of its own:
    // the clock again, or one past the last when it has not moved on.
    if (key) session.SignReplays(*key, now, [] { return static_cast<std::uint64_t>(std::time(nullptr)); });
    if (!session.Start(key ? DerivedSeed(key->publicKey, now) : now, Maths::kGame, settings)) return -1;
  }
  AfterWatching after = AfterWatching::kStop;
  const std::string owner = watching ? OwnerOf(line.replay, replay) : std::string();
  for (bool again = true; again;) {
    again = false;
    if (session.Begin(/*keepReplays=*/!watching)) {
      if (watching) {
        after = WatchReplay(session, replay, owner);
      } else {
        PlaySession(session, boardSide ? &*boardSide : nullptr);
      }
    }
    SavePlayerSettings();
    session.Finish();
    if (after == AfterWatching::kWatchAgain) {
      ShowWatchBar({});
      if (!session.StartReplay(replay.header, settings)) return -1;
      again = true;
    }
  }
  if (after == AfterWatching::kPlay) {
    PlayInstead(argc, argv);
    return -1;
  }
  return 0;
}
