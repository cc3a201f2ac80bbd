// Sending the outbox to the score board from a thread of its own, so that no
// frame ever waits on the network. Runs the board could not take yet are
// sent again with a growing pause (as long as the board asks, if it asks),
// and those left from an earlier run of the program go first.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "submit/board_client.h"

// What became of the run last handed to the sender, as the player is told.
enum class BoardNews : int {
  kNone,      // nothing handed over yet
  kSending,   // on its way, or sent and waiting for the board's re-play
  kVerified,  // the board re-played it: `place` says where it stands
  kRefused,   // the board will not take it: `reason` says why (kept beside the file in refused/)
  kKept,      // the board is away or busy: kept in the outbox for later
};

struct RunNews {
  BoardNews news = BoardNews::kNone;
  std::string id;      // the run's id on the board, once it has one
  RunPlace place;      // kVerified: what the board said of its place
  std::string reason;  // kRefused: the board's words
};

class Sender {
 public:
  Sender() = default;
  // Stops the thread: a request under way is abandoned, the outbox kept as it is.
  ~Sender();
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;

  // Starts sending to `board`, the outbox first. With `name`, the board is
  // asked once to show it for `key`'s runs. Call once (StartBoardClient first).
  void Start(const std::string& board, const PlayerKey& key, const std::string& name);

  // Puts the run `text` in the outbox and sends it at once; its fate is what
  // News tells from now on. The run is marked as the one told of before its
  // file appears, so the thread never sends it unwatched. False when it
  // could not be put in the outbox (nothing is sent then).
  bool Send(std::string_view text);

  // Cheap, for every frame: grows each time the news or the name's refusal
  // changes, so a frame need read them only then.
  std::uint64_t Changes() const { return changes_.load(std::memory_order_acquire); }
  BoardNews News() const;
  RunNews LatestNews() const;
  // The board's words when it refused the name given to Start; empty otherwise.
  std::string NameRefusal() const;

 private:
  void Run();
  // Sends what the outbox holds; false when the board could not take it now,
  // `wait` then saying for how long to leave it.
  bool SendOutbox(int& wait);
  // Waits for the board's verdict on the run handed over as `name`, telling
  // the player; a run turned down after its re-play is kept in refused/.
  void Follow(const std::string& id, const std::string& name, const std::string& text);
  void Tell(RunNews news);
  // Sleeps up to `seconds`, or until stopped or woken; false when stopped.
  bool Pause(double seconds);

  std::string board_;
  PlayerKey key_{};
  std::string name_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  std::string watched_;  // guarded by mutex_
  StopFlag stop_{false};
  RunNews news_;             // guarded by mutex_
  std::string nameRefusal_;  // guarded by mutex_
  std::atomic<std::uint64_t> changes_{0};
};
