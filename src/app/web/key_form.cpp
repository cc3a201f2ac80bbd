// What the page's key form (keys.js) asks of the game: the keys of each
// control as the settings file has them, one control given a key the player
// pressed, and every control back on its defaults. Each change goes through
// the settings code into settings.toml, the same file read the same way as on
// the desktop, is bound at once, and is written back to browser storage.
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "app/player_settings.h"
#include "app/web/page.h"

namespace {

// {"controls": [{"name", "keys"}...], "problem"} as the form shows it, with
// `extra` merged in; the caller frees it.
char* Answer(const KeyLists& keys, const std::string& problem, nlohmann::json extra) {
  nlohmann::json controls = nlohmann::json::array();
  for (int c = 0; c < kControlCount; ++c) {
    controls.push_back({{"name", ControlName(static_cast<Control>(c))}, {"keys", keys[c]}});
  }
  extra["controls"] = std::move(controls);
  extra["problem"] = problem.empty() ? nlohmann::json() : nlohmann::json(problem);
  // A damaged file's bytes may reach the problem's text: bad UTF-8 is replaced, not thrown over.
  const std::string text = extra.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return TextForPage(text);
}

int ControlNamed(const char* name) {
  for (int c = 0; c < kControlCount; ++c) {
    if (std::strcmp(ControlName(static_cast<Control>(c)), name) == 0) return c;
  }
  return -1;
}

// After a change: the keys the file has now, and whether the change was
// saved (and so bound, and written back to browser storage).
char* Changed(bool saved, const std::string& problem, nlohmann::json extra) {
  if (saved) corvanet_storage_sync();
  extra["saved"] = saved;
  KeyLists now;
  std::string unusable;
  ReadPlayerKeys(now, unusable);
  return Answer(now, problem, std::move(extra));
}

}  // namespace

extern "C" {

char* corvanet_keys() {
  KeyLists keys;
  std::string problem;
  ReadPlayerKeys(keys, problem);
  return Answer(keys, problem, nlohmann::json::object());
}

// `key` is a name the settings file knows (corvanet_key_name gives it). The
// answer also says which control it was taken from, if any, and whether that
// one took `control`'s old keys in its place.
char* corvanet_rebind_key(const char* control, const char* key) {
  const int to = ControlNamed(control);
  if (to < 0) return Changed(false, std::string("no control is called ") + control, nlohmann::json::object());
  KeyGiven given;
  std::string problem;
  const bool saved = GivePlayerKey(static_cast<Control>(to), key, given, problem);
  nlohmann::json extra = {{"takenFrom", nullptr}, {"swapped", given.swapped}};
  if (given.takenFrom >= 0) extra["takenFrom"] = ControlName(static_cast<Control>(given.takenFrom));
  return Changed(saved, problem, std::move(extra));
}

char* corvanet_reset_keys() {
  std::string problem;
  const bool saved = ResetPlayerKeys(problem);
  return Changed(saved, problem, nlohmann::json::object());
}

}  // extern "C"
