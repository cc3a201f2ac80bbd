// Who waits behind whom for a verifier. Each queued run carries a tag and
// verifiers take the smallest; a run's tag is the queue's clock (the tag of
// the last run taken) or, when its sender has been given more than its share
// lately, the point its sender's earlier runs' work reaches. A run is charged
// to two senders at once, its key and its address, and waits for the busier
// of them: keys cost nothing to make, addresses little to borrow, and one
// sender flooding with either is still one sender.
//
// What it comes to: a sender whose runs are all verified (or who never sent
// one) gets the clock, and so goes before every run queued by a sender ahead
// of its share; a run waits at most behind the runs in service and one run
// of each other sender. Both stores call these, so the two keep one order.
#pragma once

#include <cstdint>
#include <string>

// What a run costs its senders: the frames the header claims, and a
// checkpoint's worth more for the child's start, so that no run is free.
std::int64_t QueueCost(std::int64_t frames);

// The senders a run is charged to, as rows of the store's sender table.
std::string KeySender(const std::string& playerKey);
std::string AddressSender(const std::string& address);

// A new run's place: its tag, and where each of its senders then stands
// (the tag plus its cost). `clock` is the last tag taken; `keyFinish` and
// `addressFinish` where its senders stand now (0 for a sender unknown).
struct QueuePlace {
  std::int64_t tag = 0;
  std::int64_t finish = 0;
};
QueuePlace PlaceInQueue(std::int64_t clock, std::int64_t keyFinish, std::int64_t addressFinish,
                        std::int64_t frames);
