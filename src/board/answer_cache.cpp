/*
 * Keeps board answers in a map under one mutex, each with the time it was kept. A generation
 * counter, raised by Changed, lets Keep drop any answer that was made before a change.
 */
#include "board/answer_cache.h"

#include <iterator>
#include <utility>

AnswerCache::AnswerCache(double keepSeconds, std::size_t maxAnswers)
    : keepSeconds_(keepSeconds), maxAnswers_(maxAnswers) {}

std::shared_ptr<const Response> AnswerCache::Find(const std::string& key, double now) {
  std::lock_guard lock(mutex_);
  const auto found = kept_.find(key);
  // An entry older than keepSeconds counts as absent but stays in the map. A `now` earlier than
  // the entry's time also misses, so a clock that steps back cannot keep an answer alive longer.
  if (found == kept_.end() || now - found->second.since > keepSeconds_ || now < found->second.since) return nullptr;
  return found->second.answer;
}

std::uint64_t AnswerCache::Generation() {
  std::lock_guard lock(mutex_);
  return generation_;
}

void AnswerCache::Changed() {
  std::lock_guard lock(mutex_);
  ++generation_;
  kept_.clear();
}

void AnswerCache::Keep(const std::string& key, std::shared_ptr<const Response> answer, double now,
                       std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  // A stale generation means Changed ran while this answer was being made.
  if (generation != generation_) return;
  if (kept_.size() >= maxAnswers_ && !kept_.contains(key)) {
    // Full: what has aged out goes first, and if all are fresh, all go; the
    // next readers make them again.
    for (auto it = kept_.begin(); it != kept_.end();) {
      it = now - it->second.since > keepSeconds_ ? kept_.erase(it) : std::next(it);
    }
    if (kept_.size() >= maxAnswers_) kept_.clear();
  }
  kept_[key] = Kept{std::move(answer), now};
}
