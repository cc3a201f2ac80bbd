#include "storage/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "storage/replace_file.h"
#include "storage/user_folders.h"

namespace {

constexpr char kRecordName[] = "レコード.txt";
// The temporary file sits in the same folder so that the final rename never
// crosses file systems; the leading dot keeps it out of the player's way.
constexpr char kTempTemplate[] = ".レコード.txt.XXXXXX";

// Where the record lives: by default the bare names, so the working folder.
// SetRecordFolder fills these once at start-up; the game only reads them.
char folderPath[kFolderPathMax] = ".";
char recordPath[kFolderPathMax + sizeof kRecordName] = "レコード.txt";
char tempTemplate[kFolderPathMax + sizeof kTempTemplate] = ".レコード.txt.XXXXXX";
// A folder of the player's own may not exist yet; it is made when the first
// record is written, never just because the game started.
bool makeFolder = false;
// Without a home folder an installed game has nowhere of the player's own to
// keep a record, and writing one into the working folder would litter it.
bool keepRecord = true;

// The text is Shift-JIS whatever the locale, so it is kept as bytes.
// "■ハイスコア"
constexpr char kTitleLine[] = "\x81\xA1\x83\x6E\x83\x43\x83\x58\x83\x52\x83\x41";
// "あなたのハイスコアは" (20 bytes, so the number always starts at byte 20)
constexpr char kScorePrefix[] =
    "\x82\xA0\x82\xC8\x82\xBD\x82\xCC\x83\x6E\x83\x43\x83\x58\x83\x52\x83\x41\x82\xCD";
// "点です★"
constexpr char kScoreSuffix[] = "\x93\x5F\x82\xC5\x82\xB7\x81\x9A";

constexpr int kNumberOffset = static_cast<int>(sizeof kScorePrefix) - 1;
// One read takes at most this many bytes, line break included; the rest of a
// longer line comes with the next read and counts as a line of its own.
constexpr int kLineMax = 127;
// Two lines of kLineMax, each ended by a two-byte CR LF, and one byte to see
// whether a CR is followed by LF: nothing beyond can matter.
constexpr int kReadMax = 2 * (kLineMax + 1) + 1;

// Reads up to `capacity` bytes of the file; false on a read error, which
// leaves the stored record unknown.
bool ReadStart(int fd, char* buffer, int capacity, int& size) {
  size = 0;
  while (size < capacity) {
    const ssize_t n = read(fd, buffer + size, static_cast<std::size_t>(capacity - size));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    size += static_cast<int>(n);
  }
  return true;
}

// Takes the next line from text[pos..size) into `line` as a text-mode read
// would: a CR LF pair arrives as one LF, and a NUL byte is just a byte. Returns
// the bytes stored, 0 when the text is used up.
int TakeLine(const char* text, int size, int& pos, char* line) {
  int length = 0;
  while (length < kLineMax && pos < size) {
    char c = text[pos++];
    if (c == '\r' && pos < size && text[pos] == '\n') {
      c = '\n';
      ++pos;
    }
    line[length++] = c;
    if (c == '\n') break;
  }
  return length;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The leading integer of s[0..length): white space, a sign, digits up to the
// first non-digit; 0 without digits. A hand edit may hold any number of
// digits, so the value stops at the ends of int instead of overflowing.
int LeadingInt(const char* s, int length) {
  int i = 0;
  while (i < length && IsSpace(s[i])) ++i;
  bool negative = false;
  if (i < length && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  long long magnitude = 0;
  for (; i < length && IsDigit(s[i]); ++i) {
    magnitude = magnitude * 10 + (s[i] - '0');
    if (magnitude > limit) magnitude = limit;
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}

// The record held by the text: the number at byte 20 of the second line. A
// file too short to have one holds no record.
int StoredRecord(const char* text, int size) {
  char line[kLineMax];
  int pos = 0;
  if (TakeLine(text, size, pos, line) == 0) return 0;
  const int length = TakeLine(text, size, pos, line);
  if (length <= kNumberOffset) return 0;
  return LeadingInt(line + kNumberOffset, length - kNumberOffset);
}

enum class Stored { kNone, kKnown, kUnknown };

// What the record file holds now. Only a missing file counts as "no record";
// one that is there but cannot be read, or is not a plain file, is better left
// alone than overwritten on a guess.
Stored ReadRecord(int& record) {
  // Non-blocking so that a FIFO of that name cannot stall the game.
  const int fd = open(recordPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? Stored::kNone : Stored::kUnknown;
  struct stat info {};
  char text[kReadMax];
  int size = 0;
  const bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ReadStart(fd, text, kReadMax, size);
  close(fd);
  if (!ok) return Stored::kUnknown;
  record = StoredRecord(text, size);
  return Stored::kKnown;
}

// Writes the text to a fresh temporary file and renames it over the record.
// On any failure the old record stays. mkstemp's 0600 would hide the record
// from other users, so it gets the permissions of any new file.
bool ReplaceRecord(const char* text, std::size_t size) {
  char tempName[sizeof tempTemplate];
  std::memcpy(tempName, tempTemplate, sizeof tempTemplate);
  return ReplaceFile(folderPath, recordPath, tempName, text, size, NewFileMode()) == Replaced::kDone;
}

}  // namespace

bool UpdateRecordFile(int score) {
  if (!keepRecord) return false;
  int record = 0;
  switch (ReadRecord(record)) {
    case Stored::kUnknown: return false;
    case Stored::kKnown:
      if (record >= score) return false;
      // A file the player made read-only is kept as it is, as an in-place
      // write would have to; the rename alone would not notice.
      if (faccessat(AT_FDCWD, recordPath, W_OK, AT_EACCESS) != 0) return false;
      break;
    case Stored::kNone: break;
  }
  // Title line, CR LF, then the score line with no line break after it.
  char text[sizeof kTitleLine + 2 + sizeof kScorePrefix + 11 + sizeof kScoreSuffix];
  const int length =
      std::snprintf(text, sizeof text, "%s\r\n%s%d%s", kTitleLine, kScorePrefix, score, kScoreSuffix);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) return false;
  if (makeFolder && !MakeUserFolder(folderPath)) return false;
  return ReplaceRecord(text, static_cast<std::size_t>(length));
}

bool SetRecordFolder(const char* folder) {
  if (folder == nullptr) {
    keepRecord = false;
    return true;
  }
  const std::size_t length = std::strlen(folder);
  if (length == 0 || length >= sizeof folderPath) return false;
  std::memcpy(folderPath, folder, length + 1);
  std::snprintf(recordPath, sizeof recordPath, "%s/%s", folder, kRecordName);
  std::snprintf(tempTemplate, sizeof tempTemplate, "%s/%s", folder, kTempTemplate);
  makeFolder = true;
  keepRecord = true;
  return true;
}
