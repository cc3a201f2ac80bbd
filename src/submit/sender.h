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
  kVerified,  // the board re-played it: rank() says where it stands (0: below the first thousand)
  kRefused,   // the board will not take it (its reason is beside the file in refused/)
  kKept,      // the board is away or busy: kept in the outbox for later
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

  // Cheap, for every frame.
  BoardNews News() const { return news_.load(std::memory_order_acquire); }
  std::int64_t Rank() const { return rank_.load(std::memory_order_acquire); }

 private:
  void Run();
  // Sends what the outbox holds; false when the board could not take it now,
  // `wait` then saying for how long to leave it.
  bool SendOutbox(int& wait);
  // Waits for the board's verdict on the run handed over as `name`, telling
  // the player; a run turned down after its re-play is kept in refused/.
  void Follow(const std::string& id, const std::string& name, const std::string& text);
  void Tell(BoardNews news, std::int64_t rank = 0);
  // Sleeps up to `seconds`, or until stopped or woken; false when stopped.
  bool Pause(double seconds);

  std::string board_;
  PlayerKey key_{};
  std::string name_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  std::string watched_;  // guarded by mutex_
  StopFlag stop_{false};
  std::atomic<BoardNews> news_{BoardNews::kNone};
  std::atomic<std::int64_t> rank_{0};
};
