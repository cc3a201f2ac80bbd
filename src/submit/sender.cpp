#include "submit/sender.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "submit/outbox.h"

namespace {

// The pause after a failed attempt doubles from the first to the last.
constexpr int kFirstPause = 5;
constexpr int kLongestPause = 10 * 60;
// The board re-plays a run in about the time it took to play, at many times
// the speed; asking once a second for a few minutes sees it through.
constexpr double kFollowEvery = 1.0;
constexpr int kFollowTimes = 300;

}  // namespace

Sender::~Sender() {
  if (!thread_.joinable()) return;
  stop_.store(true);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Sender::Start(const std::string& board, const PlayerKey& key, const std::string& name) {
  board_ = board;
  key_ = key;
  name_ = name;
  thread_ = std::thread([this] { Run(); });
}

bool Sender::Send(std::string_view text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    watched_ = OutboxName(text);
  }
  Tell({BoardNews::kSending, {}, {}, {}});
  std::string name;
  if (!PutInOutbox(text, name)) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
  return true;
}

void Sender::Tell(RunNews news) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    news_ = std::move(news);
  }
  changes_.fetch_add(1, std::memory_order_acq_rel);
}

BoardNews Sender::News() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return news_.news;
}

RunNews Sender::LatestNews() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return news_;
}

std::string Sender::NameRefusal() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return nameRefusal_;
}

bool Sender::Pause(double seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return woken_ || stop_.load(); });
  woken_ = false;
  return !stop_.load();
}

void Sender::Run() {
  bool named = name_.empty();
  int pause = 0;
  double wait = 0;  // 0: until woken
  for (;;) {
    if (!named) {
      std::string error;
      named = ClaimName(board_, key_, name_, error, &stop_);
      // Only an unreachable board is worth asking again; a name refused is told once.
      if (!named && !error.starts_with("board unreachable")) {
        std::fprintf(stderr, "corvanet: the board did not take the name '%s': %s\n", name_.c_str(), error.c_str());
        {
          std::lock_guard<std::mutex> lock(mutex_);
          nameRefusal_ = error;
        }
        changes_.fetch_add(1, std::memory_order_acq_rel);
        named = true;
      }
    }
    int asked = 0;
    if (SendOutbox(asked)) {
      pause = 0;
      wait = 0;
    } else {
      pause = std::clamp(pause * 2, kFirstPause, kLongestPause);
      wait = std::max(pause, asked);
    }
    if (stop_.load()) return;
    if (wait == 0) {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return woken_ || stop_.load(); });
      woken_ = false;
      if (stop_.load()) return;
    } else if (!Pause(wait)) {
      return;
    }
  }
}

bool Sender::SendOutbox(int& wait) {
  for (const std::string& name : OutboxRuns()) {
    if (stop_.load()) return false;
    std::string text;
    if (!ReadOutboxRun(name, text)) continue;
    bool watched = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      watched = name == watched_;
    }
    const SentRun sent = SubmitRun(board_, text, &stop_);
    switch (sent.outcome) {
      case Sent::kAccepted:
        RemoveFromOutbox(name);
        if (watched) Follow(sent.id, name, text);
        break;
      case Sent::kRefused:
        if (!MoveToRefused(name, sent.reason)) {
          std::fprintf(stderr, "corvanet: the board refused %s (%s), and it could not be moved out of the outbox\n",
                       name.c_str(), sent.reason.c_str());
        }
        if (watched) Tell({BoardNews::kRefused, {}, {}, sent.reason});
        break;
      case Sent::kLater:
        if (watched) Tell({BoardNews::kKept, {}, {}, {}});
        wait = sent.retryAfter;
        return false;
    }
  }
  return true;
}

void Sender::Follow(const std::string& id, const std::string& name, const std::string& text) {
  for (int asked = 0; asked < kFollowTimes; ++asked) {
    const std::optional<RunState> run = FetchRun(board_, id, &stop_);
    if (run && run->status == "verified") {
      Tell({BoardNews::kVerified, id, PlaceOf(board_, id, &stop_).value_or(RunPlace{}), {}});
      return;
    }
    if (run && run->status == "rejected") {
      if (!KeepRefused(name, text, run->reason)) {
        std::fprintf(stderr, "corvanet: the board turned down %s after re-playing it (%s), and no copy could be kept\n",
                     name.c_str(), run->reason.c_str());
      }
      Tell({BoardNews::kRefused, id, {}, run->reason});
      return;
    }
    // Another run handed over meanwhile is the one the player waits for.
    // (Not the wake-up itself: the hand-over of this very run may still be
    // waiting to wake the thread when a pass already under way sent it.)
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (watched_ != name) return;
    }
    for (int slice = 0; slice < 10 && !stop_.load(); ++slice) {
      std::this_thread::sleep_for(std::chrono::duration<double>(kFollowEvery / 10));
    }
  }
}
