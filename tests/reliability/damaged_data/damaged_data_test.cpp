// The real game on damaged data: each file of data/ missing, cut to half its
// length, replaced by random bytes of the same length, or with a header that
// promises far more than the file holds, one at a time, and the whole folder
// missing. In every case the game starts in its window on an X server of the
// test's own, plays a scripted while (a few seconds by default;
// CORVANET_DAMAGED_DATA_SECONDS sets it, 60 for the full run) without ending
// by itself, its peak memory stays near the clean game's, and it exits 0 on
// Escape.
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "x_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

enum class Damage { Missing, Truncated, Garbled, Inflated, WholeFolderMissing };

struct DamageCase {
  std::string file;  // a name in data/, "" for the whole folder
  Damage damage;
};

const char* DamageName(Damage d) {
  switch (d) {
    case Damage::Missing: return "Missing";
    case Damage::Truncated: return "Truncated";
    case Damage::Garbled: return "Garbled";
    case Damage::Inflated: return "Inflated";
    case Damage::WholeFolderMissing: return "WholeFolderMissing";
  }
  return "";
}

// Every file the game ships, each with each damage, and the folder gone.
std::vector<DamageCase> Cases() {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(CORVANET_DATA_DIR)) {
    if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  std::vector<DamageCase> cases;
  for (const std::string& file : files) {
    for (Damage d : {Damage::Missing, Damage::Truncated, Damage::Garbled, Damage::Inflated}) {
      cases.push_back({file, d});
    }
  }
  cases.push_back({"", Damage::WholeFolderMissing});
  return cases;
}

void PutWord(std::string& bytes, std::size_t at, std::uint32_t value, bool bigEndian) {
  for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i) {
    bytes[at + i] = static_cast<char>(value >> (8 * (bigEndian ? 3 - i : i)));
  }
}

// The header of each kind of file made to promise what would cost gigabytes
// if believed: a picture of 65535 x 65535 pixels, a sound recorded at 1 Hz (so
// 44,100 times as long once mixed), a tune's first track running for 2 GB.
void Inflate(std::string& bytes, const std::string& name) {
  const std::string ending = name.substr(name.rfind('.') + 1);
  if (ending == "bmp") {
    PutWord(bytes, 18, 65535, false);
    PutWord(bytes, 22, 65535, false);
  } else if (ending == "wav") {
    const std::size_t format = bytes.find("fmt ");
    if (format != std::string::npos) PutWord(bytes, format + 12, 1, false);
  } else if (ending == "mid") {
    const std::size_t track = bytes.find("MTrk");
    if (track != std::string::npos) PutWord(bytes, track + 4, 0x7FFFFFF0u, true);
  }
}

// A copy of data/ in `folder` with one file damaged. The random bytes depend
// only on the file's name, so a failing case fails the same way again.
void LayOut(const fs::path& folder, const DamageCase& c) {
  if (c.damage == Damage::WholeFolderMissing) return;
  const fs::path data = folder / "data";
  fs::create_directory(data);
  for (const auto& entry : fs::directory_iterator(CORVANET_DATA_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name != c.file) {
      fs::copy_file(entry.path(), data / name);
      continue;
    }
    std::string bytes = testsupport::Slurp(entry.path());
    if (c.damage == Damage::Missing) continue;
    if (c.damage == Damage::Truncated) bytes.resize(bytes.size() / 2);
    if (c.damage == Damage::Garbled) {
      std::mt19937 random(static_cast<std::uint32_t>(std::hash<std::string>{}(name)));
      for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    }
    if (c.damage == Damage::Inflated) Inflate(bytes, name);
    std::ofstream(data / name, std::ios::binary) << bytes;
  }
}

std::chrono::seconds PlayTime() {
  const char* text = std::getenv("CORVANET_DAMAGED_DATA_SECONDS");
  const int seconds = text != nullptr ? std::atoi(text) : 0;
  return std::chrono::seconds(seconds > 0 ? seconds : 3);
}

// One move of the scripted player: a key goes down or up, then a pause.
struct Move {
  unsigned long key;
  bool down;
  int thenMs;
};

// Starts a game from the title and leaves the game-over screen (a Z press
// does both), weaves while charging every band, and pauses and resumes.
const Move kRound[] = {
    {XK_z, true, 120},     {XK_z, false, 200},                           // start
    {XK_Down, true, 0},    {XK_z, true, 1200}, {XK_z, false, 100},       // a fan
    {XK_Down, false, 0},   {XK_Up, true, 400}, {XK_Up, false, 0},
    {XK_z, true, 150},     {XK_z, false, 150},                           // a tap
    {XK_x, true, 100},     {XK_x, false, 400}, {XK_x, true, 100}, {XK_x, false, 100},  // pause
    {XK_Right, true, 0},   {XK_z, true, 1700}, {XK_z, false, 100},       // the sweeping row
    {XK_Right, false, 0},  {XK_Left, true, 300}, {XK_z, true, 700},      // a lance
    {XK_z, false, 100},    {XK_Left, false, 100},
};

// The clean game peaks near 30 MB on Xvfb (SDL's software renderer, the
// synthesiser and its instruments); a damaged file may cost a few MB more
// than that, never what its header claims.
constexpr long kMostPeakRssKb = 40 * 1024;

// The game's peak resident memory so far, from the kernel; -1 if unknown.
long PeakRssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

void PrintTo(const DamageCase& c, std::ostream* out) {
  *out << (c.file.empty() ? "data/" : c.file) << " " << DamageName(c.damage);
}

class DamagedData : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedData, GameStartsPlaysAndEndsOnEscape) {
  testsupport::TempDir folder;
  LayOut(folder.path(), GetParam());
  damaged::XDisplay x;
  ASSERT_TRUE(x.Ready()) << "Xvfb did not start";

  testsupport::Child game = testsupport::Start(
      {CORVANET_GAME_PATH},
      {.folder = folder.path(), .environment = {"DISPLAY=" + x.Name(), "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"}});
  ASSERT_TRUE(game.Started());
  ASSERT_TRUE(x.FocusWindow("Corvanet ver1.03", 30s))
      << "no window; the game " << (game.WaitForExit(0ms) == -1 ? "runs" : "has ended");

  const auto end = std::chrono::steady_clock::now() + PlayTime();
  while (std::chrono::steady_clock::now() < end) {
    for (const Move& move : kRound) {
      x.Key(move.key, move.down);
      const int code = game.WaitForExit(std::chrono::milliseconds(move.thenMs));
      ASSERT_EQ(code, -1) << "the game ended by itself with code " << code
                          << " (1000 and more: killed by signal code - 1000)";
    }
  }
  for (unsigned long key : {XK_z, XK_x, XK_Up, XK_Down, XK_Left, XK_Right}) x.Key(key, false);

  const long peak = PeakRssKb(game.pid());
  RecordProperty("peak_rss_kb", static_cast<int>(peak));
  EXPECT_GT(peak, 0) << "no /proc status for the game";
  EXPECT_LE(peak, kMostPeakRssKb) << "KiB of peak memory";

  x.Key(XK_Escape, true);
  const int code = game.EndOrKill(20s);
  x.Key(XK_Escape, false);
  EXPECT_EQ(code, 0) << "-1: still running 20 s after Escape";
}

INSTANTIATE_TEST_SUITE_P(EachFile, DamagedData, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<DamageCase>& tested) {
                           std::string name;
                           for (char c : tested.param.file) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name + (name.empty() ? "" : "_") + DamageName(tested.param.damage);
                         });

}  // namespace
