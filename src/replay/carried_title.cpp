#include "replay/carried_title.h"

#include <memory>

#include "replay/state_json.h"

namespace {

// The one list of carried fields, copied either way: into a title from a
// state, and back.
template <typename From, typename To>
void CopyCarried(const From& from, To& to) {
  to.zWasHeld = from.zWasHeld;
  to.xWasHeld = from.xWasHeld;
  to.qWasHeld = from.qWasHeld;
  to.progress = from.progress;
  to.stage = from.stage;
  to.stageFadeTimer = from.stageFadeTimer;
  to.skyIndex = static_cast<decltype(to.skyIndex)>(from.skyIndex);
  for (int i = 0; i < kClouds; ++i) {
    to.cloudUpperX[i] = from.cloudUpperX[i];
    to.cloudLowerX[i] = from.cloudLowerX[i];
  }
  to.score = from.score;
}

}  // namespace

CarriedTitle TakeTitle(const GameState& state) {
  CarriedTitle title;
  CopyCarried(state, title);
  return title;
}

void PutTitle(const CarriedTitle& title, GameState& state) { CopyCarried(title, state); }

namespace {

std::string Row(const int (&values)[kClouds]) {
  std::string text = "[";
  for (int i = 0; i < kClouds; ++i) {
    if (i > 0) text += ",";
    text += std::to_string(values[i]);
  }
  return text + "]";
}

}  // namespace

std::string TitleText(const CarriedTitle& title) {
  return "{\"zWasHeld\":" + std::to_string(title.zWasHeld) +
         ",\"xWasHeld\":" + std::to_string(title.xWasHeld) +
         ",\"qWasHeld\":" + std::to_string(title.qWasHeld) +
         ",\"progress\":" + std::to_string(title.progress) +
         ",\"stage\":" + std::to_string(title.stage) +
         ",\"stageFadeTimer\":" + std::to_string(title.stageFadeTimer) +
         ",\"skyIndex\":" + std::to_string(title.skyIndex) +
         ",\"cloudUpperX\":" + Row(title.cloudUpperX) +
         ",\"cloudLowerX\":" + Row(title.cloudLowerX) +
         ",\"score\":" + std::to_string(title.score) + "}";
}

bool ParseTitle(std::string_view text, CarriedTitle& title, std::string& error) {
  // The state's own reader checks each value against what play can reach;
  // writing the result back out and comparing bytes then refuses anything
  // TitleText would not have written, an extra field included.
  StateFields fields;
  if (!fields.Read(text, error)) return false;
  auto scratch = std::make_unique<GameState>();
  InitGameState(*scratch);
  if (!ApplyState(fields, *scratch, error)) return false;
  const CarriedTitle read = TakeTitle(*scratch);
  if (TitleText(read) != text) {
    error = "not the title's fields as the game writes them (expected " + TitleText(read) + ")";
    return false;
  }
  title = read;
  return true;
}
