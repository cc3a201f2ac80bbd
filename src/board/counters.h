// What a board process counts as it works, for /metrics: kept in memory and
// added to as things happen, so that reading them costs nothing and touches
// no run. Each process counts its own (a proxy's scraper adds them up).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

struct CounterValues {
  std::int64_t runsTaken = 0;     // submissions stored as queued (202)
  std::int64_t verified = 0;
  std::map<std::string, std::int64_t> rejectedByReason;
  double verifySeconds = 0;       // wall time of every verdict above
  std::int64_t connectionsRefused = 0;  // closed at once by a connection limit
};

class Counters {
 public:
  void RunTaken();
  void Verdict(bool verified, const std::string& reasonCode, double seconds);
  void ConnectionRefused();
  CounterValues Read() const;

 private:
  mutable std::mutex mutex_;
  CounterValues values_;
};
