// The desktop program: read the command line, choose where the data and the
// record are, start the session with the player's settings, run frames until
// Escape or the window's close button, and close down.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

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
// the game-over screen is.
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
    if (handed_ && scene == Scene::kGameOver) {
      ShowBoardPanel(PanelFor(sender_.News()), sender_.Rank());
    } else {
      ShowBoardPanel(BoardPanel::kHidden, 0);
    }
  }

 private:
  Sender& sender_;
  SubmitWhen when_;
  bool handed_ = false;  // the game last lost went to the sender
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
      return kAccepted;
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
  if (session.Begin(/*keepReplays=*/!watching)) {
    if (watching) {
      WatchReplay(session, replay);
    } else {
      PlaySession(session, boardSide ? &*boardSide : nullptr);
    }
  }
  SavePlayerSettings();
  session.Finish();
  return 0;
}
