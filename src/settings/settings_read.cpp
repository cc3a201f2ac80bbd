// Reading the settings file. Every entry is checked on its own: a wrong one
// is reported with its line and keeps its default, and the rest still count.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include <toml++/toml.h>

#include "settings/settings.h"
#include "settings/settings_text.h"

namespace {

// Collects the problems found in one file, each paired with its line so that ReadSettings can put
// them into the file's order before handing them on; `path` starts every message.
struct Reader {
  const std::string& path;
  const NameChecks& names;
  // By line, so that they can be told in the order the file reads; the
  // parser hands each section's entries over sorted by name.
  std::vector<std::pair<toml::source_index, std::string>> problems;

  // The line is where the refused node begins, so a problem with one item of a list points at that
  // item rather than at the list's key.
  void Report(const toml::node& node, const std::string& what) {
    const toml::source_index line = node.source().begin.line;
    problems.emplace_back(line, path + ":" + std::to_string(line) + ": " + what);
  }
};

// Spells out the value a refused list falls back to: {"Z", "X"} gives "Z, X", and an empty list
// gives "nothing".
std::string Join(const std::vector<std::string>& names) {
  if (names.empty()) return "nothing";
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

void ReadLevel(Reader& reader, const toml::node& node, const std::string& what, int lowest,
               int highest, int& level) {
  const auto* value = node.as_integer();
  if (value == nullptr || value->get() < lowest || value->get() > highest) {
    reader.Report(node, what + " must be a whole number from " + std::to_string(lowest) + " to " +
                            std::to_string(highest) + "; using " + std::to_string(level));
    return;
  }
  level = static_cast<int>(value->get());
}

// Only a TOML boolean is taken; anything else, such as the string "true" or the number 1, is
// reported and `on` keeps its value.
void ReadSwitch(Reader& reader, const toml::node& node, const std::string& what, bool& on) {
  const auto* value = node.as_boolean();
  if (value == nullptr) {
    reader.Report(node, what + " must be true or false; using " + (on ? "true" : "false"));
    return;
  }
  on = value->get();
}

// A list of names, or one name on its own; all of them known, or the list
// keeps its default.
void ReadNames(Reader& reader, const toml::node& node, const std::string& what,
               bool (*isKnown)(const char*), const char* kind, std::vector<std::string>& names) {
  // Names go into `read` first, so a list with one bad item leaves `names` whole instead of half
  // replaced.
  std::vector<std::string> read;
  const toml::node* refused = nullptr;
  std::string problem;
  auto take = [&](const toml::node& item) {
    const auto* name = item.as_string();
    if (name == nullptr) {
      refused = &item;
      problem = what + " must list names in quotes";
    } else if (!isKnown(name->get().c_str())) {
      refused = &item;
      problem = what + ": no " + kind + " is called '" + name->get() + "'";
    } else {
      read.push_back(name->get());
    }
  };
  // The first refused item ends the loop, so only one problem is told per entry even when several
  // items are wrong.
  if (const auto* list = node.as_array()) {
    for (const toml::node& item : *list) {
      take(item);
      if (refused != nullptr) break;
    }
  } else {
    // A bare string counts as a list of one: shot = "Z" reads as {"Z"}.
    take(node);
  }
  if (refused != nullptr) {
    reader.Report(*refused, problem + "; using " + Join(names));
    return;
  }
  names = std::move(read);
}

// Reports a key that the reader expects to be a section but that is a plain value; the null it
// returns makes the caller skip that section, so all of its settings keep their defaults.
const toml::table* Section(Reader& reader, const toml::node& node, const std::string& name) {
  const auto* table = node.as_table();
  if (table == nullptr) reader.Report(node, "'" + name + "' must be a section; using its defaults");
  return table;
}

// Keys are matched exactly, so "Music" is an unknown setting; unknown entries are only reported,
// since the writer leaves lines it does not change as they are.
void ReadAudio(Reader& reader, const toml::table& audio, SoundLevels& sound) {
  for (const auto& [key, node] : audio) {
    const std::string what = "audio." + std::string(key.str());
    if (key == "music") {
      ReadLevel(reader, node, what, 0, 100, sound.music);
    } else if (key == "effects") {
      ReadLevel(reader, node, what, 0, 100, sound.effects);
    } else if (key == "mute") {
      ReadSwitch(reader, node, what, sound.mute);
    } else {
      reader.Report(node, "unknown setting " + what + " (kept, not used)");
    }
  }
}

void ReadWindow(Reader& reader, const toml::table& window, WindowSettings& settings) {
  for (const auto& [key, node] : window) {
    const std::string what = "window." + std::string(key.str());
    if (key == "fullscreen") {
      ReadSwitch(reader, node, what, settings.fullscreen);
    } else if (key == "scale") {
      // The window scale is bounded to 1..4, the multiples of 640 x 480.
      ReadLevel(reader, node, what, 1, 4, settings.scale);
    } else {
      reader.Report(node, "unknown setting " + what + " (kept, not used)");
    }
  }
}

// Serves both [keys] and [pad]: `isKnown` and `kind` decide which names are accepted and how a
// refused one is described.
void ReadControls(Reader& reader, const toml::table& table, const char* section,
                  bool (*isKnown)(const char*), const char* kind,
                  std::vector<std::string> (&controls)[kControlCount]) {
  for (const auto& [key, node] : table) {
    const std::string what = std::string(section) + "." + std::string(key.str());
    int found = -1;
    // Finds the control whose file name equals the key, so "quit-from-pause" lands at index 6,
    // Control::kQuit.
    for (int c = 0; c < kControlCount; ++c) {
      if (key == ControlName(static_cast<Control>(c))) found = c;
    }
    if (found < 0) {
      reader.Report(node, "unknown setting " + what + " (kept, not used)");
      continue;
    }
    ReadNames(reader, node, what, isKnown, kind, controls[found]);
  }
}

void ReadBoard(Reader& reader, const toml::table& board, BoardSettings& settings) {
  for (const auto& [key, node] : board) {
    const std::string what = "board." + std::string(key.str());
    // Null when the value is not a string; each branch below tests this before reading the text.
    const auto* text = node.as_string();
    if (key == "url") {
      if (text == nullptr || !IsBoardUrl(text->get())) {
        reader.Report(node, what + " must be an http:// or https:// address in quotes; using " +
                                (settings.url.empty() ? "no board" : settings.url));
      } else {
        settings.url = text->get();
      }
    } else if (key == "name") {
      // The board judges the name itself; only what cannot be a name is refused here.
      if (text == nullptr || text->get().empty() || text->get().size() > 200) {
        // Refuses a missing, empty or over-200-character name, keeping the current one.
        reader.Report(node, what + " must be a name in quotes; using " +
                                (settings.name.empty() ? "none" : settings.name));
      } else {
        settings.name = text->get();
      }
    } else if (key == "submit") {
      constexpr struct {
        const char* name;
        SubmitWhen when;
      } kWhen[] = {{"best", SubmitWhen::kBest}, {"every", SubmitWhen::kEvery}, {"never", SubmitWhen::kNever}};
      // Matching is exact, so "Best" or "BEST" leaves `known` false and is reported.
      bool known = false;
      for (const auto& w : kWhen) {
        if (text != nullptr && text->get() == w.name) {
          settings.submit = w.when;
          known = true;
        }
      }
      if (!known) reader.Report(node, what + " must be \"best\", \"every\" or \"never\"; using \"best\"");
    } else {
      reader.Report(node, "unknown setting " + what + " (kept, not used)");
    }
  }
}

// The whole file as bytes, or why not.
SettingsFile Load(const std::string& path, std::string& text, std::string& problem) {
  // stat comes first so that a file that does not exist (ENOENT) can be told from one that exists
  // but cannot be used; only the latter gets a problem.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return SettingsFile::kMissing;
    problem = std::strerror(errno);
    return SettingsFile::kUnusable;
  }
  // A folder or device at the path is refused before any attempt to read it.
  if (!S_ISREG(info.st_mode)) {
    problem = "not a plain file";
    return SettingsFile::kUnusable;
  }
  // The whole file is copied at once; a stream left in a failed state after the copy means the
  // bytes cannot be trusted.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  if (!file) {
    problem = "cannot be read";
    return SettingsFile::kUnusable;
  }
  text = bytes.str();
  return SettingsFile::kRead;
}

}  // namespace

bool ParseSettingsText(const std::string& text, const std::string& path, toml::table& table,
                       toml::source_index& line, std::string& what) {
  // The parser throws on bad TOML; `table` is assigned only on success, and `line` and `what` are
  // set only on failure.
  try {
    table = toml::parse(text, std::string_view(path));
    return true;
  } catch (const toml::parse_error& error) {
    line = error.source().begin.line;
    what = std::string(error.description());
    return false;
  }
}

bool IsBoardUrl(const std::string& url) {
  const bool scheme = url.starts_with("http://") || url.starts_with("https://");
  const std::size_t rest = url.find("://") + 3;
  if (!scheme || url.size() <= rest || url.size() > 2000) return false;
  // Nothing that could end a line of a request.
  return std::none_of(url.begin(), url.end(), [](char c) { return c <= ' ' || c == 0x7f; });
}

SettingsFile ReadSettings(const std::string& path, const NameChecks& names, Settings& settings,
                          std::vector<std::string>& problems) {
  // Starting from the defaults means every early return still leaves complete settings.
  settings = DefaultSettings();
  std::string text;
  std::string problem;
  const SettingsFile loaded = Load(path, text, problem);
  // A missing file is not a problem: nothing is reported.
  if (loaded == SettingsFile::kMissing) return loaded;
  if (loaded == SettingsFile::kUnusable) {
    problems.push_back(path + ": " + problem + "; using the default settings");
    return loaded;
  }
  toml::table root;
  toml::source_index faultLine = 0;
  std::string fault;
  // A file that is not TOML is reported once, with the parser's line, and no entry of it is used.
  if (!ParseSettingsText(text, path, root, faultLine, fault)) {
    problems.push_back(path + ":" + std::to_string(faultLine) + ": not valid TOML (" + fault +
                       "); using the default settings");
    return SettingsFile::kUnusable;
  }
  Reader reader{path, names, {}};
  for (const auto& [key, node] : root) {
    const std::string name(key.str());
    const toml::table* section = nullptr;
    // Only these five names are sections; any other top-level key is reported and then skipped at
    // the check below.
    if (name == "audio" || name == "window" || name == "keys" || name == "pad" || name == "board") {
      section = Section(reader, node, name);
    } else {
      reader.Report(node, "unknown setting " + name + " (kept, not used)");
    }
    if (section == nullptr) continue;
    if (name == "audio") ReadAudio(reader, *section, settings.sound);
    if (name == "window") ReadWindow(reader, *section, settings.window);
    if (name == "board") ReadBoard(reader, *section, settings.board);
    if (name == "keys") ReadControls(reader, *section, "keys", names.isKey, "key", settings.keys);
    if (name == "pad") {
      ReadControls(reader, *section, "pad", names.isPadInput, "controller button", settings.pad);
    }
  }
  // The parser gives entries sorted by name, so problems are sorted back into line order; the sort
  // is stable, so two problems on the same line stay in the order they were found.
  std::stable_sort(reader.problems.begin(), reader.problems.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Messages are appended after whatever `problems` already held.
  for (auto& [line, told] : reader.problems) problems.push_back(std::move(told));
  return SettingsFile::kRead;
}
