/*
 * Lists one folder's sources sorted by path, loads a whole file as bytes, and trims a line's
 * trailing blanks and carriage returns. Each call that can fail returns false with a one-line
 * message.
 */
#include "assetgen/source_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace assetgen {

bool ListSources(const std::filesystem::path& folder, std::string_view extension,
                 std::vector<std::filesystem::path>& sources, std::string& error) {
  sources.clear();
  std::error_code failure;
  // The error_code forms make a folder that cannot be opened or stepped return false instead of
  // throwing. The loop stops at the first failure.
  for (std::filesystem::directory_iterator entry(folder, failure), end; !failure && entry != end;
       entry.increment(failure)) {
    if (entry->path().extension() == extension) sources.push_back(entry->path());
  }
  if (failure) {
    error = "cannot list '" + folder.string() + "': " + failure.message();
    return false;
  }
  std::sort(sources.begin(), sources.end());
  return true;
}

bool ReadSourceText(const std::filesystem::path& path, std::string& text, std::string& error) {
  // Binary mode keeps "\r\n" line ends as bytes, and TrimLineEnd strips them later.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read '" + path.string() + "'";
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read '" + path.string() + "'";
    return false;
  }
  return true;
}

void TrimLineEnd(std::string& line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.pop_back();
  }
}

}  // namespace assetgen
