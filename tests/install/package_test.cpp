// The Debian package and the files every install carries: the package holds
// exactly the program, its data, the menu entry, icons, AppStream data,
// manual page and Debian's documents; its dependencies name the libraries and
// it recommends the soundfont (only a player's own MIDI file needs one); and
// Debian's own checkers pass it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>

#include "install/installed_run.h"
#include "support/child_process.h"

namespace install {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kId = CORVANET_APP_ID;
const int kIconSizes[] = {16, 32, 48, 64, 128, 256};

// Every file (not folder) an install holds, relative to its prefix.
std::set<std::string> ExpectedFiles() {
  std::set<std::string> files = {
      "games/corvanet",
      "games/corvanet-sim",
      "share/applications/" + kId + ".desktop",
      "share/metainfo/" + kId + ".metainfo.xml",
      "share/icons/hicolor/scalable/apps/" + kId + ".svg",
      "share/man/man6/corvanet.6.gz",
      "share/doc/corvanet/copyright",
      "share/doc/corvanet/changelog.Debian.gz",
  };
  for (const int size : kIconSizes) {
    const std::string s = std::to_string(size);
    files.insert("share/icons/hicolor/" + s + "x" + s + "/apps/" + kId + ".png");
  }
  for (const auto& entry : fs::directory_iterator(CORVANET_SOURCE_DIR "/data")) {
    files.insert("share/games/corvanet/data/" + entry.path().filename().string());
  }
  return files;
}

std::set<std::string> FilesUnder(const fs::path& prefix) {
  std::set<std::string> files;
  for (const std::string& name : Contents(prefix)) {
    if (!fs::is_directory(prefix / name)) files.insert(name);
  }
  return files;
}

// Runs a tool; its exit code, with what it printed in `output`.
int Tool(const std::vector<std::string>& argv, std::string& output) {
  return testsupport::Run(argv, {"LC_ALL=C.UTF-8"}, 120s, &output);
}

TEST(Package, HoldsExactlyTheInstalledFilesUnderUsr) {
  std::string names;
  ASSERT_EQ(Tool({"sh", "-c", std::string("dpkg-deb -c '") + CORVANET_PACKAGE + "' | awk '$1 !~ /^d/ {print $6}'"},
                 names),
            0);
  std::set<std::string> inPackage;
  std::istringstream lines(names);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.rfind("./usr/", 0), 0u) << line << " is outside /usr";
    if (line.rfind("./usr/", 0) == 0) inPackage.insert(line.substr(6));
  }
  EXPECT_EQ(inPackage, ExpectedFiles());
  // The staged install under its own prefix holds the same files.
  EXPECT_EQ(FilesUnder(CORVANET_STAGED_PREFIX), ExpectedFiles());
}

TEST(Package, NamesItsVersionTheSoundfontAndTheLibrariesItLinks) {
  EXPECT_EQ(fs::path(CORVANET_PACKAGE).filename().string().rfind("corvanet_1.03-1_", 0), 0u);
  std::string fields;
  ASSERT_EQ(Tool({"dpkg-deb", "-f", CORVANET_PACKAGE, "Package", "Version", "Section", "Depends"}, fields), 0);
  for (const char* wanted : {"Package: corvanet\n", "Version: 1.03-1\n", "Section: games\n",
                             "libsdl2-2.0-0", "libsdl2-mixer-2.0-0", "libcurl4", "libc6"}) {
    EXPECT_NE(fields.find(wanted), std::string::npos) << wanted << " missing from\n" << fields;
  }
  EXPECT_EQ(fields.find("soundfont"), std::string::npos) << "the game plays without a soundfont:\n" << fields;
  std::string recommends;
  ASSERT_EQ(Tool({"dpkg-deb", "-f", CORVANET_PACKAGE, "Recommends"}, recommends), 0);
  EXPECT_NE(recommends.find("timgm6mb-soundfont"), std::string::npos) << recommends;
}

TEST(Package, LintianFindsNoErrors) {
  std::string report;
  const int code = Tool({"lintian", "--no-tag-display-limit", CORVANET_PACKAGE}, report);
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
  }
  EXPECT_EQ(code, 0) << report;
}

TEST(Package, MenuEntryAndAppStreamDataValidate) {
  for (const char* prefix : {CORVANET_UNPACKED_PREFIX, CORVANET_STAGED_PREFIX}) {
    const std::string share = std::string(prefix) + "/share/";
    std::string report;
    EXPECT_EQ(Tool({"desktop-file-validate", share + "applications/" + kId + ".desktop"}, report), 0) << report;
    EXPECT_EQ(report, "") << "desktop-file-validate had something to say";
    EXPECT_EQ(Tool({"appstreamcli", "validate", "--no-net", share + "metainfo/" + kId + ".metainfo.xml"}, report), 0)
        << report;
  }
}

// Width and height from a PNG file's header, or 0 x 0.
std::pair<int, int> PngSize(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!in || !std::equal(std::begin(signature), std::end(signature), header)) return {0, 0};
  const auto word = [&](int at) {
    return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3];
  };
  return {word(16), word(20)};
}

TEST(Package, EachIconIsTheSizeItsFolderNames) {
  for (const int size : kIconSizes) {
    const std::string s = std::to_string(size);
    const fs::path icon = std::string(CORVANET_UNPACKED_PREFIX) + "/share/icons/hicolor/" + s + "x" + s +
                          "/apps/" + kId + ".png";
    EXPECT_EQ(PngSize(icon), std::make_pair(size, size)) << icon;
  }
}

TEST(Package, ManualPageCoversKeysOptionsFilesAndEnvironment) {
  std::string page;
  ASSERT_EQ(Tool({"sh", "-c", std::string("zcat '") + CORVANET_UNPACKED_PREFIX + "/share/man/man6/corvanet.6.gz'"},
                 page),
            0);
  for (const char* section : {".SH OPTIONS", ".SH KEYS", ".SH FILES", ".SH ENVIRONMENT", "XDG_DATA_HOME",
                              "\\-\\-version", "\\-\\-help"}) {
    EXPECT_NE(page.find(section), std::string::npos) << section;
  }
}

}  // namespace
}  // namespace install
