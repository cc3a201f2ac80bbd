#include "board/web_files.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace {

// Whatever a file weighs, it is read whole.
constexpr std::uintmax_t kMaxWebFile = 64 << 20;

// What the page is made of, by folder and ending; nothing else is served.
struct Kind {
  bool inData;  // data/NAME, else a name at the top of the folder
  std::string_view ending;
  const char* type;
};
constexpr Kind kKinds[] = {
    {false, ".html", "text/html; charset=utf-8"},
    {false, ".js", "text/javascript"},
    {false, ".wasm", "application/wasm"},
    {false, ".png", "image/png"},
    {true, ".ogg", "audio/ogg"},
    {true, ".wav", "audio/wav"},
};

// A plain name: letters, digits, '-', '_' and dots, not starting with a dot.
bool PlainName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
    if (!plain) return false;
  }
  return true;
}

// The media type of `relative` when the page is made of such files, else null.
const char* PageFileType(std::string_view relative) {
  constexpr std::string_view kData = "data/";
  const bool inData = relative.starts_with(kData);
  const std::string_view name = inData ? relative.substr(kData.size()) : relative;
  if (!PlainName(name)) return nullptr;
  for (const Kind& kind : kKinds) {
    if (kind.inData == inData && name.size() > kind.ending.size() && name.ends_with(kind.ending)) return kind.type;
  }
  return nullptr;
}

// Changes whenever the file is written again: its size and the time it was
// last written, to the nanosecond. Cheaper than hashing 1 MB of code for
// every visit, and the page is only ever replaced whole.
std::string EntityTag(std::uintmax_t size, std::filesystem::file_time_type written) {
  const auto nanos =
      std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count();
  char tag[64];
  std::snprintf(tag, sizeof tag, "\"%jx-%llx\"", size, static_cast<unsigned long long>(nanos));
  return tag;
}

// If-None-Match names the tag: one of a list, or "*".
bool Matches(std::string_view ifNoneMatch, std::string_view tag) {
  if (ifNoneMatch == "*") return true;
  std::size_t at = 0;
  while (at < ifNoneMatch.size()) {
    std::size_t end = ifNoneMatch.find(',', at);
    if (end == std::string_view::npos) end = ifNoneMatch.size();
    std::string_view one = ifNoneMatch.substr(at, end - at);
    while (!one.empty() && (one.front() == ' ' || one.front() == '\t')) one.remove_prefix(1);
    while (!one.empty() && (one.back() == ' ' || one.back() == '\t')) one.remove_suffix(1);
    if (one.starts_with("W/")) one.remove_prefix(2);  // a weak comparison, as GET allows
    if (one == tag) return true;
    at = end + 1;
  }
  return false;
}

Response NotHere() { return ErrorResponse(404, "nothing here"); }

}  // namespace

Response ServeWebFile(const std::string& webDir, const std::string& path, const std::string& query,
                      const std::string& ifNoneMatch) {
  if (path == "/play") {
    Response moved;
    moved.status = 301;
    moved.contentType.clear();
    moved.headers.emplace_back("Location", query.empty() ? "/play/" : "/play/?" + query);
    return moved;
  }
  std::string relative = path.substr(std::string_view("/play/").size());
  if (relative.empty()) relative = "index.html";
  const char* type = PageFileType(relative);
  if (type == nullptr) return NotHere();

  const std::filesystem::path where = std::filesystem::path(webDir) / relative;
  std::error_code error;
  if (!std::filesystem::is_regular_file(where, error)) return NotHere();
  const std::uintmax_t size = std::filesystem::file_size(where, error);
  if (error) return NotHere();
  const std::filesystem::file_time_type written = std::filesystem::last_write_time(where, error);
  if (error) return NotHere();
  if (size > kMaxWebFile) return ErrorResponse(500, "file too large");

  Response response;
  const std::string tag = EntityTag(size, written);
  response.headers.emplace_back("ETag", tag);
  // The names stay the same from one build to the next, so a copy is used
  // only once the board has said it is still the file it serves.
  response.headers.emplace_back("Cache-Control", "no-cache");
  if (!ifNoneMatch.empty() && Matches(ifNoneMatch, tag)) {
    response.status = 304;
    response.contentType.clear();
    return response;
  }
  std::ifstream file(where, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (!file || !file.read(bytes.data(), static_cast<std::streamsize>(size))) return NotHere();
  response.contentType = type;
  response.body = std::move(bytes);
  return response;
}
