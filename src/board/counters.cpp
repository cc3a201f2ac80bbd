/*
 * Counts taken runs, verdicts by outcome and reason, total verification seconds and refused
 * connections, all under one mutex. Read returns a copy taken under the same lock.
 */
#include "board/counters.h"

void Counters::RunTaken() {
  std::lock_guard lock(mutex_);
  ++values_.runsTaken;
}

void Counters::Verdict(bool verified, const std::string& reasonCode, double seconds) {
  std::lock_guard lock(mutex_);
  if (verified) {
    ++values_.verified;
  } else {
    ++values_.rejectedByReason[reasonCode];
  }
  values_.verifySeconds += seconds;
}

void Counters::ConnectionRefused() {
  std::lock_guard lock(mutex_);
  ++values_.connectionsRefused;
}

CounterValues Counters::Read() const {
  std::lock_guard lock(mutex_);
  return values_;
}
