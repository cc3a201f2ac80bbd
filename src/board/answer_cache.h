// Finished answers of the board's reads, kept for a moment: a crowd asking
// for the same page gets the bytes made for the first of them, with their
// tag, without the store or the pool. What is kept is at most `keepSeconds`
// old, so a new verdict shows as soon after it as that; at most `maxAnswers`
// are held, so that queries made up by the thousand cannot grow it. Any
// thread may call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "board/api.h"

class AnswerCache {
 public:
  AnswerCache(double keepSeconds, std::size_t maxAnswers);
  // The answer kept under `key` at most keepSeconds before `now`, if any.
  std::shared_ptr<const Response> Find(const std::string& key, double now);
  // Which change the answers are of: taken before an answer is made.
  std::uint64_t Generation();
  // Keeps `answer` under `key` from `now` on, unless the board changed
  // since `generation` was taken (the answer may be of before the change).
  void Keep(const std::string& key, std::shared_ptr<const Response> answer, double now, std::uint64_t generation);
  // Forgets every kept answer: a change made here shows at once.
  void Changed();

 private:
  struct Kept {
    std::shared_ptr<const Response> answer;
    double since = 0;
  };
  double keepSeconds_;
  std::size_t maxAnswers_;
  std::mutex mutex_;
  std::uint64_t generation_ = 0;
  std::unordered_map<std::string, Kept> kept_;
};
