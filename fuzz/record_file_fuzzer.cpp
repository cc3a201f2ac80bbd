// The record file reader on any bytes a player's editor (or a broken disk)
// could leave: the first four bytes are the final score offered (little
// endian), the rest is the record file as found.
//
// Checked against a second, plain reading of the same rules (text-mode lines
// of at most 127 bytes, the number at byte 20 of the second line read as the
// C library's strtol reads it, limited to the range of int):
//   - the file is rewritten exactly when the stored record is below the score,
//     and then holds exactly the game's text for that score;
//   - otherwise it is left byte for byte as it was;
//   - no temporary file is left behind;
//   - a score just written is read back as itself: offered again, it leaves
//     the file alone.
#include <dirent.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "record_text.h"
#include "storage/record_file.h"

namespace {

const char* const kRecordName = testsupport::kRecordName.c_str();

// Text mode turns every CR LF into LF before a line is taken.
std::string TextMode(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

// fgets with a 128-byte buffer: up to 127 bytes, the line break included.
std::string_view NextLine(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < text.size() && pos - start < 127) {
    if (text[pos++] == '\n') break;
  }
  return text.substr(start, pos - start);
}

int ReferenceRecord(std::string_view bytes) {
  const std::string text = TextMode(bytes);
  std::size_t pos = 0;
  if (NextLine(text, pos).empty()) return 0;
  const std::string_view second = NextLine(text, pos);
  if (second.size() <= 20) return 0;
  // strtol stops at the first byte that is not part of the number, a NUL
  // included, so the C string of the rest reads the same.
  const std::string rest(second.substr(20));
  const long value = std::strtol(rest.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int EntriesInFolder() {
  DIR* folder = opendir(".");
  if (folder == nullptr) fuzz::Fail("cannot list the scratch folder");
  int count = 0;
  while (const dirent* entry = readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) ++count;
  }
  closedir(folder);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnterScratchFolder("corvanet-fuzz-record");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return -1;
  std::uint32_t raw = 0;
  for (int i = 0; i < 4; ++i) raw |= static_cast<std::uint32_t>(data[i]) << (8 * i);
  const int score = static_cast<int>(raw);
  const std::string before(reinterpret_cast<const char*>(data + 4), size - 4);
  fuzz::WriteFile(kRecordName, data + 4, size - 4);

  UpdateRecordFile(score);

  std::string after;
  fuzz::Check(fuzz::ReadFile(kRecordName, after), "the record file is gone");
  fuzz::Check(EntriesInFolder() == 1, "a file besides the record was left behind");
  if (ReferenceRecord(before) < score) {
    fuzz::Check(after == testsupport::RecordText(score), "a better score did not replace the stored one");
    UpdateRecordFile(score);
    std::string again;
    fuzz::Check(fuzz::ReadFile(kRecordName, again) && again == after,
                "the score just written did not read back as itself");
  } else {
    fuzz::Check(after == before, "a record at least as good was changed");
  }
  return 0;
}
