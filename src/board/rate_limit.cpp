/*
 * Token-bucket check: refills each caller's bucket by elapsed time, caps it at burst, then spends
 * one token or reports the wait.
 */
#include "board/rate_limit.h"

#include <algorithm>
#include <cmath>

bool RateLimit::Take(const std::string& who, double now, int& retryAfter) {
  if (perSecond_ <= 0) return true;
  std::lock_guard lock(mutex_);
  if (buckets_.size() >= kMaxBuckets) {
    std::erase_if(buckets_, [&](const auto& entry) {
      // A bucket full by now is dropped, since recreating it starts full anyway.
      return entry.second.tokens + (now - entry.second.at) * perSecond_ >= burst_;
    });
  }
  auto [at, fresh] = buckets_.try_emplace(who, Bucket{burst_, now});
  Bucket& bucket = at->second;
  bucket.tokens = std::min(burst_, bucket.tokens + (now - bucket.at) * perSecond_);
  bucket.at = now;
  if (bucket.tokens >= 1) {
    bucket.tokens -= 1;
    return true;
  }
  // E.g. 0.25 tokens at 0.5/s gives ceil(0.75/0.5) = 2 seconds, never below 1.
  retryAfter = std::max(1, static_cast<int>(std::ceil((1 - bucket.tokens) / perSecond_)));
  return false;
}
