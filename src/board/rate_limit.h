// Token buckets by name (an address, a key): each holds up to `burst`
// tokens, refilled at `perMinute`; a request takes one or waits.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimit {
 public:
  RateLimit(double perMinute, double burst) : perSecond_(perMinute / 60.0), burst_(burst) {}

  // True if `who` may go on at time `now` (seconds); otherwise false with the
  // whole seconds until a token is there. A rate of 0 limits nothing.
  bool Take(const std::string& who, double now, int& retryAfter);

 private:
  struct Bucket {
    double tokens;
    double at;
  };
  // Past this many buckets the full ones are dropped: a full bucket is the
  // same as none, so only memory is saved.
  static constexpr std::size_t kMaxBuckets = 100000;
  double perSecond_;
  double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};
