// Writing the sound levels and the keys back: only the entries that changed
// are edited, in place in the file's own text, so the player's comments,
// layout and every other entry stay exactly as they wrote them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <toml++/toml.h>

#include "settings/settings.h"
#include "settings/settings_text.h"
#include "storage/replace_file.h"
#include "storage/user_folders.h"

namespace {

// The byte offset of a line and column as the parser counts them: lines from
// 1, columns from 1 in characters, not bytes.
std::size_t Offset(const std::string& text, const toml::source_position& at) {
  std::size_t offset = 0;
  for (toml::source_index line = 1; line < at.line && offset < text.size(); ++line) {
    const std::size_t end = text.find('\n', offset);
    offset = end == std::string::npos ? text.size() : end + 1;
  }
  for (toml::source_index column = 1; column < at.column && offset < text.size(); ++column) {
    ++offset;
    // Skips the continuation bytes of a UTF-8 character.
    while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
  }
  return offset;
}

struct Edit {
  std::size_t from, to;
  std::string text;
};

// The entries of one section that change: each name with its new value, in
// the order a missing one is added below the section's header.
struct Changes {
  const char* section;
  std::vector<std::string> names;
  toml::array values;

  template <typename Value>
  void Add(std::string name, Value&& value) {
    names.push_back(std::move(name));
    values.push_back(std::forward<Value>(value));
  }
};

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A value as the player would write it: a whole number, true or false, or a
// list of names in double quotes on one line.
std::string Literal(const toml::node& value) {
  if (const auto* on = value.as_boolean()) return on->get() ? "true" : "false";
  if (const auto* number = value.as_integer()) return std::to_string(number->get());
  if (const auto* text = value.as_string()) return Quoted(text->get());
  std::string out;
  for (const toml::node& item : *value.as_array()) out += (out.empty() ? "" : ", ") + Literal(item);
  return "[" + out + "]";
}

// The file's text with the changed entries rewritten, or false when the file
// is laid out so that they cannot be placed (the section written inline, or
// by dotted keys) or the result would not read back as intended.
bool Rewrite(const std::string& path, const std::string& text, const toml::table& old,
             const Changes& changes, std::string& out) {
  std::vector<Edit> edits;
  std::string missing;
  for (std::size_t i = 0; i < changes.names.size(); ++i) {
    const std::string& key = changes.names[i];
    const std::string literal = Literal(*changes.values.get(i));
    const toml::node* current = old[changes.section][key].node();
    if (current != nullptr) {
      const toml::source_region& where = current->source();
      edits.push_back({Offset(text, where.begin), Offset(text, where.end), literal});
    } else {
      missing += key + " = " + literal + "\n";
    }
  }
  if (!missing.empty()) {
    const toml::node* section = old[changes.section].node();
    if (section == nullptr) {
      std::string tail;
      if (!text.empty() && text.back() != '\n') tail += "\n";
      if (!text.empty()) tail += "\n";
      edits.push_back({text.size(), text.size(), tail + "[" + changes.section + "]\n" + missing});
    } else {
      // Right below the section's header line.
      const std::size_t header = Offset(text, section->source().begin);
      const std::size_t lineEnd = text.find('\n', header);
      const std::size_t at = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
      edits.push_back({at, at, (lineEnd == std::string::npos ? "\n" : "") + missing});
    }
  }
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.from > b.from; });
  out = text;
  for (const Edit& edit : edits) out.replace(edit.from, edit.to - edit.from, edit.text);

  // The new text must read as the old with exactly these entries changed;
  // anything else means the file was laid out in a way the edit missed.
  toml::table expected = old;
  if (!expected.contains(changes.section)) expected.insert(changes.section, toml::table{});
  toml::table* section = expected[changes.section].as_table();
  if (section == nullptr) return false;
  for (std::size_t i = 0; i < changes.names.size(); ++i) {
    section->insert_or_assign(changes.names[i], *changes.values.get(i));
  }
  toml::table written;
  toml::source_index faultLine = 0;
  std::string fault;
  return ParseSettingsText(out, path, written, faultLine, fault) && written == expected;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A temporary file beside the target, synced, then renamed over it, so a
// crash leaves either the old settings or the new, never half of them.
bool ReplaceSettings(const std::string& target, const std::string& text, mode_t mode,
                     std::string& problem) {
  const std::string folder = FolderOf(target);
  std::string temp = folder + "/.settings.toml.XXXXXX";
  switch (ReplaceFile(folder.c_str(), target.c_str(), temp.data(), text.data(), text.size(), mode)) {
    case Replaced::kDone: return true;
    case Replaced::kNoTempFile: problem = "cannot write in " + folder + ": " + std::strerror(errno); break;
    case Replaced::kNotWritten: problem = std::string("cannot write ") + target + ": " + std::strerror(errno); break;
  }
  return false;
}

// Writes `changes` into the file at `path` as SaveSoundSettings says; `what`
// names the settings in what is told when they cannot be saved.
bool Save(const std::string& path, bool makeFolder, const Changes& changes, const std::string& what,
          std::string& problem) {
  if (changes.names.empty()) return true;
  const std::string notSaved = "; " + what + " are not saved";

  // A settings file that is a link (kept with the player's other dotfiles,
  // say) is written where it points, and stays a link.
  std::string target = path;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) != nullptr) target = resolved;

  std::string text;
  mode_t mode = NewFileMode();
  struct stat info {};
  if (stat(target.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) {
      problem = path + ": not a plain file" + notSaved;
      return false;
    }
    // A file the player made read-only stays as it is.
    if (access(target.c_str(), W_OK) != 0) {
      problem = path + ": read-only" + notSaved;
      return false;
    }
    std::ifstream file(target, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (!file) {
      problem = path + ": cannot be read" + notSaved;
      return false;
    }
    text = bytes.str();
    mode = info.st_mode & 07777;
  } else if (errno != ENOENT) {
    problem = path + ": " + std::strerror(errno) + notSaved;
    return false;
  } else if (makeFolder && !MakeUserFolder(FolderOf(target).c_str())) {
    problem = FolderOf(target) + ": cannot be made" + notSaved;
    return false;
  }

  toml::table old;
  toml::source_index faultLine = 0;
  std::string fault;
  if (!ParseSettingsText(text, path, old, faultLine, fault)) {
    problem = path + ":" + std::to_string(faultLine) + ": not valid TOML, so it is left as it is" + notSaved;
    return false;
  }
  std::string rewritten;
  if (!Rewrite(path, text, old, changes, rewritten)) {
    problem = path + ": its [" + changes.section + "] section is written in a way the game cannot edit" +
              notSaved;
    return false;
  }
  std::string why;
  if (!ReplaceSettings(target, rewritten, mode, why)) {
    problem = why + notSaved;
    return false;
  }
  return true;
}

}  // namespace

bool SaveSoundSettings(const std::string& path, bool makeFolder, const SoundLevels& before,
                       const SoundLevels& now, std::string& problem) {
  Changes changes{"audio", {}, {}};
  if (now.music != before.music) changes.Add("music", std::int64_t{now.music});
  if (now.effects != before.effects) changes.Add("effects", std::int64_t{now.effects});
  if (now.mute != before.mute) changes.Add("mute", now.mute);
  return Save(path, makeFolder, changes, "the sound settings", problem);
}

bool SaveKeySettings(const std::string& path, bool makeFolder, const KeyLists& before, const KeyLists& now,
                     std::string& problem) {
  Changes changes{"keys", {}, {}};
  for (int c = 0; c < kControlCount; ++c) {
    if (now[c] == before[c]) continue;
    toml::array names;
    for (const std::string& name : now[c]) names.push_back(name);
    changes.Add(ControlName(static_cast<Control>(c)), std::move(names));
  }
  return Save(path, makeFolder, changes, "the keys", problem);
}
