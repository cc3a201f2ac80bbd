// Writing the sound levels back: only the entries that changed are edited, in
// place in the file's own text, so the player's comments, layout and every
// other entry stay exactly as they wrote them.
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
#include <string_view>

#include <toml++/toml.h>

#include "settings/settings.h"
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

// The file's text with the changed entries rewritten, or false when the file
// is laid out so that they cannot be placed (the audio section written inline,
// or by dotted keys) or the result would not read back as intended.
bool Rewrite(const std::string& path, const std::string& text, const toml::table& old,
             const std::vector<std::pair<const char*, toml::node*>>& changes, std::string& out) {
  std::vector<Edit> edits;
  std::string missing;
  for (const auto& [key, value] : changes) {
    std::ostringstream literal;
    if (value->is_boolean()) {
      literal << (value->as_boolean()->get() ? "true" : "false");
    } else {
      literal << value->as_integer()->get();
    }
    const toml::node* current = old["audio"][key].node();
    if (current != nullptr) {
      const toml::source_region& where = current->source();
      edits.push_back({Offset(text, where.begin), Offset(text, where.end), literal.str()});
    } else {
      missing += std::string(key) + " = " + literal.str() + "\n";
    }
  }
  if (!missing.empty()) {
    const toml::node* audio = old["audio"].node();
    if (audio == nullptr) {
      std::string tail;
      if (!text.empty() && text.back() != '\n') tail += "\n";
      if (!text.empty()) tail += "\n";
      edits.push_back({text.size(), text.size(), tail + "[audio]\n" + missing});
    } else {
      // Right below the section's header line.
      const std::size_t header = Offset(text, audio->source().begin);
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
  if (!expected.contains("audio")) expected.insert("audio", toml::table{});
  toml::table* audio = expected["audio"].as_table();
  if (audio == nullptr) return false;
  for (const auto& [key, value] : changes) {
    if (value->is_boolean()) {
      audio->insert_or_assign(key, value->as_boolean()->get());
    } else {
      audio->insert_or_assign(key, value->as_integer()->get());
    }
  }
  try {
    return toml::parse(out, std::string_view(path)) == expected;
  } catch (const toml::parse_error&) {
    return false;
  }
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

}  // namespace

bool SaveSoundSettings(const std::string& path, bool makeFolder, const SoundLevels& before,
                       const SoundLevels& now, std::string& problem) {
  toml::value<std::int64_t> music(now.music);
  toml::value<std::int64_t> effects(now.effects);
  toml::value<bool> mute(now.mute);
  std::vector<std::pair<const char*, toml::node*>> changes;
  if (now.music != before.music) changes.push_back({"music", &music});
  if (now.effects != before.effects) changes.push_back({"effects", &effects});
  if (now.mute != before.mute) changes.push_back({"mute", &mute});
  if (changes.empty()) return true;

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
      problem = path + ": not a plain file; the sound settings are not saved";
      return false;
    }
    // A file the player made read-only stays as it is.
    if (access(target.c_str(), W_OK) != 0) {
      problem = path + ": read-only; the sound settings are not saved";
      return false;
    }
    std::ifstream file(target, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (!file) {
      problem = path + ": cannot be read; the sound settings are not saved";
      return false;
    }
    text = bytes.str();
    mode = info.st_mode & 07777;
  } else if (errno != ENOENT) {
    problem = path + ": " + std::strerror(errno) + "; the sound settings are not saved";
    return false;
  } else if (makeFolder && !MakeUserFolder(FolderOf(target).c_str())) {
    problem = FolderOf(target) + ": cannot be made; the sound settings are not saved";
    return false;
  }

  toml::table old;
  try {
    old = toml::parse(text, std::string_view(path));
  } catch (const toml::parse_error& error) {
    problem = path + ":" + std::to_string(error.source().begin.line) +
              ": not valid TOML, so it is left as it is; the sound settings are not saved";
    return false;
  }
  std::string rewritten;
  if (!Rewrite(path, text, old, changes, rewritten)) {
    problem = path + ": its [audio] section is written in a way the game cannot edit; "
                     "the sound settings are not saved";
    return false;
  }
  std::string why;
  if (!ReplaceSettings(target, rewritten, mode, why)) {
    problem = why + "; the sound settings are not saved";
    return false;
  }
  return true;
}
