#include "board/fair_queue.h"

#include <algorithm>

#include "replay/replay_text.h"

std::int64_t QueueCost(std::int64_t frames) { return std::max<std::int64_t>(frames, 0) + kCheckpointFrames; }

std::string KeySender(const std::string& playerKey) { return "key " + playerKey; }

std::string AddressSender(const std::string& address) { return "address " + address; }

QueuePlace PlaceInQueue(std::int64_t clock, std::int64_t keyFinish, std::int64_t addressFinish,
                        std::int64_t frames) {
  QueuePlace place;
  // A sender idle for a while stands behind the clock: it banks no credit,
  // it only starts again from now.
  place.tag = std::max({clock, keyFinish, addressFinish});
  place.finish = place.tag + QueueCost(frames);
  return place;
}
