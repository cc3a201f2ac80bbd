// The Debian package and the files every install carries: the package holds
// exactly the program, its data, the menu entry, icons, AppStream data,
// manual page and Debian's documents; its dependencies name the libraries and
// it recommends the soundfont (only a player's own MIDI file needs one); and
// Debian's own checkers pass it. When the board is built, its package
// likewise: the server, its manual page, systemd units that run what it
// installs, the proxy example, and maintainer scripts that keep the board's
// data until a purge.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "install/installed_run.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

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

// The files (not folders) a package holds, as paths from the root ("./usr/...").
std::set<std::string> FilesInPackage(const std::string& package) {
  std::string names;
  EXPECT_EQ(Tool({"sh", "-c", "dpkg-deb -c '" + package + "' | awk '$1 !~ /^d/ {print $6}'"}, names), 0);
  std::set<std::string> files;
  std::istringstream lines(names);
  for (std::string line; std::getline(lines, line);) files.insert(line);
  return files;
}

// The packages this build packs.
std::vector<std::string> Packages() {
  std::vector<std::string> packages = {CORVANET_PACKAGE};
#ifdef CORVANET_BOARD_PACKAGE
  packages.push_back(CORVANET_BOARD_PACKAGE);
#endif
  return packages;
}

TEST(Package, HoldsExactlyTheInstalledFilesUnderUsr) {
  std::set<std::string> inPackage;
  for (const std::string& line : FilesInPackage(CORVANET_PACKAGE)) {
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
  for (const std::string& package : Packages()) {
    std::string report;
    const int code = Tool({"lintian", "--no-tag-display-limit", package}, report);
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
    }
    EXPECT_EQ(code, 0) << package << "\n" << report;
  }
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


#ifdef CORVANET_BOARD_PACKAGE

const std::string kBoardRoot = CORVANET_BOARD_UNPACKED;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value of every "Name=" line of a unit, in order.
std::vector<std::string> UnitValues(const std::string& unit, const std::string& name) {
  std::vector<std::string> values;
  std::istringstream lines(unit);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(name + "=", 0) == 0) values.push_back(line.substr(name.size() + 1));
  }
  return values;
}

TEST(BoardPackage, HoldsTheServerItsManualUnitsAndExample) {
  const std::set<std::string> expected = {
      "./usr/bin/corvanet-board",
      "./usr/share/man/man1/corvanet-board.1.gz",
      "./lib/systemd/system/corvanet-board.service",
      "./lib/systemd/system/corvanet-board-work.service",
      "./etc/default/corvanet-board-work",
      "./usr/share/doc/corvanet-board/copyright",
      "./usr/share/doc/corvanet-board/changelog.Debian.gz",
      "./usr/share/doc/corvanet-board/examples/nginx-corvanet-board.conf",
      "./usr/share/lintian/overrides/corvanet-board",
      "./usr/share/corvanet-board/web/index.html",
      "./usr/share/corvanet-board/web/board.js",
      "./usr/share/corvanet-board/web/keys.js",
      "./usr/share/corvanet-board/web/title.png",
      "./usr/share/corvanet-board/web/corvanet.js",
      "./usr/share/corvanet-board/web/corvanet.wasm",
  };
  // The page's sounds: every effect and tune recording the page fetches.
  std::set<std::string> files = FilesInPackage(CORVANET_BOARD_PACKAGE);
  int sounds = 0;
  for (auto at = files.begin(); at != files.end();) {
    const bool sound = at->starts_with("./usr/share/corvanet-board/web/data/") &&
                       (at->ends_with(".ogg") || at->ends_with(".wav"));
    sounds += sound ? 1 : 0;
    at = sound ? files.erase(at) : std::next(at);
  }
  EXPECT_EQ(sounds, static_cast<int>(std::count_if(fs::directory_iterator(CORVANET_SOURCE_DIR "/data"), fs::directory_iterator(),
                                                   [](const fs::directory_entry& entry) {
                                                     const std::string name = entry.path().extension().string();
                                                     return name == ".ogg" || name == ".wav";
                                                   })));
  EXPECT_EQ(files, expected);
  // Nothing of the board in the game's package, nor in the game's install.
  for (const std::string& file : FilesInPackage(CORVANET_PACKAGE)) {
    EXPECT_EQ(file.find("corvanet-board"), std::string::npos) << file;
  }
}

TEST(BoardPackage, NamesItselfAndTheLibrariesItLinks) {
  EXPECT_EQ(fs::path(CORVANET_BOARD_PACKAGE).filename().string().rfind("corvanet-board_1.03-1_", 0), 0u);
  std::string fields;
  ASSERT_EQ(Tool({"dpkg-deb", "-f", CORVANET_BOARD_PACKAGE, "Package", "Source", "Version", "Section", "Depends"}, fields),
            0);
  for (const char* wanted : {"Package: corvanet-board\n", "Source: corvanet\n", "Version: 1.03-1\n", "Section: net\n", "adduser",
                             "libsqlite3-0", "libpqxx", "libicu", "libsodium", "libc6"}) {
    EXPECT_NE(fields.find(wanted), std::string::npos) << wanted << " missing from\n" << fields;
  }
  EXPECT_EQ(fields.find("soundfont"), std::string::npos) << "the game's dependencies leaked in\n" << fields;
}

// Each unit runs the program the package installs, as the user and in the
// folder the maintainer scripts make.
TEST(BoardPackage, UnitsRunWhatThePackageInstalls) {
  const std::string postinst = ReadText(CORVANET_SOURCE_DIR "/packaging/board-scripts/postinst");
  EXPECT_NE(postinst.find("state=/var/lib/corvanet-board"), std::string::npos);
  EXPECT_NE(postinst.find("chmod 0750"), std::string::npos);
  for (const char* name : {"corvanet-board.service", "corvanet-board-work.service"}) {
    SCOPED_TRACE(name);
    const std::string unit = ReadText(kBoardRoot + "/lib/systemd/system/" + name);
    ASSERT_FALSE(unit.empty());
    const std::vector<std::string> exec = UnitValues(unit, "ExecStart");
    ASSERT_EQ(exec.size(), 1u);
    const std::string program = exec[0].substr(0, exec[0].find(' '));
    EXPECT_EQ(program, "/usr/bin/corvanet-board");
    const fs::path installed = kBoardRoot + program;
    EXPECT_TRUE(fs::is_regular_file(installed) &&
                (fs::status(installed).permissions() & fs::perms::others_exec) != fs::perms::none)
        << installed;
    EXPECT_EQ(UnitValues(unit, "User"), std::vector<std::string>{"corvanet-board"});
    EXPECT_EQ(UnitValues(unit, "DynamicUser"), std::vector<std::string>{})
        << "a dynamic user would not own the folder the package made";
  }
  const std::string serve = ReadText(kBoardRoot + "/lib/systemd/system/corvanet-board.service");
  EXPECT_EQ(UnitValues(serve, "StateDirectory"), std::vector<std::string>{"corvanet-board"});
  EXPECT_EQ(UnitValues(serve, "WorkingDirectory"), std::vector<std::string>{"/var/lib/corvanet-board"});
  EXPECT_NE(UnitValues(serve, "ExecStart")[0].find("sqlite:/var/lib/corvanet-board/"), std::string::npos);
}

// A port the system has just handed out, free again once closed.
int FreePort() {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  const bool bound = bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  close(socket);
  return bound ? ntohs(address.sin_port) : 0;
}

// The service's own command line, its paths taken into the unpacked
// package, serves the page it carries: /play/ and every file the page loads,
// a run's "watch" address among them.
TEST(BoardPackage, TheServiceServesThePageItCarries) {
  const std::string unit = ReadText(kBoardRoot + "/lib/systemd/system/corvanet-board.service");
  std::istringstream words(UnitValues(unit, "ExecStart").at(0));
  testsupport::TempDir state;
  const int port = FreePort();
  std::vector<std::string> argv;
  for (std::string word; words >> word;) {
    if (word.starts_with("sqlite:/var/lib/corvanet-board/")) {
      word = "sqlite:" + state.File("board.db");
    } else if (word.starts_with("/usr/")) {
      word = kBoardRoot + word;
    } else if (word == "127.0.0.1:8019") {
      word = "127.0.0.1:" + std::to_string(port);
    } else if (word == "127.0.0.1:8020") {
      // The operator's port too: other tests' boards may hold the default.
      word = "127.0.0.1:" + std::to_string(FreePort());
    }
    argv.push_back(word);
  }
  ASSERT_NE(std::find(argv.begin(), argv.end(), "--web"), argv.end()) << "the service serves no page";
  testsupport::Child board = testsupport::Start(argv);
  ASSERT_TRUE(board.Started());
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
  std::string health;
  for (int i = 0; i < 400 && health != "ok\n"; ++i) {
    if (Tool({"curl", "-s", base + "healthz"}, health) != 0) std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(health, "ok\n") << "the service's command line did not start a board";
  const auto fetch = [&](const std::string& path) {
    std::string answer;
    EXPECT_EQ(Tool({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code} %{content_type}", base + path.substr(1)}, answer), 0);
    return answer;
  };
  const struct {
    const char* path;
    const char* answer;
  } cases[] = {
      {"/play/", "200 text/html; charset=utf-8"},
      {"/play/?replay=/api/v1/runs/0123456789abcdef0123456789abcdef/replay", "200 text/html; charset=utf-8"},
      {"/play/board.js", "200 text/javascript"},
      {"/play/keys.js", "200 text/javascript"},
      {"/play/corvanet.js", "200 text/javascript"},
      {"/play/corvanet.wasm", "200 application/wasm"},
      {"/play/title.png", "200 image/png"},
      {"/play/data/quil_town008.ogg", "200 audio/ogg"},
      {"/play", "301 "},
  };
  for (const auto& c : cases) EXPECT_EQ(fetch(c.path), c.answer) << c.path;
  board.Terminate(10s);
}

// The work unit's settings come as a conffile, so dpkg keeps an
// administrator's edits; root's alone, since it holds the database's
// password; and every setting in it commented out, with its name shown.
// Left as it comes, the unit's command, given the file as systemd gives it
// (${NAME} is one argument, empty when unset), ends at once saying what is
// wrong with --db rather than running or crashing.
TEST(BoardPackage, WorkSettingsAreRootsConffileAndUnsetStopTheWorkers) {
  const std::string name = "/etc/default/corvanet-board-work";
  std::string listing;
  ASSERT_EQ(Tool({"dpkg-deb", "-c", CORVANET_BOARD_PACKAGE}, listing), 0);
  std::string entry;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > name.size() && line.ends_with(" ." + name)) entry = line;
  }
  EXPECT_EQ(entry.rfind("-rw------- root/root ", 0), 0u) << "in the package as\n" << listing;
  std::string conffiles;
  ASSERT_EQ(Tool({"dpkg-deb", "-I", CORVANET_BOARD_PACKAGE, "conffiles"}, conffiles), 0);
  EXPECT_EQ(conffiles, name + "\n");

  const std::string settings = ReadText(kBoardRoot + name);
  std::istringstream settingLines(settings);
  for (std::string line; std::getline(settingLines, line);) {
    EXPECT_TRUE(line.empty() || line[0] == '#') << "set as it comes: " << line;
  }
  EXPECT_NE(settings.find("#CORVANET_BOARD_DB=postgresql://"), std::string::npos) << settings;
  EXPECT_NE(settings.find("#PGPASSWORD="), std::string::npos) << settings;

  const std::string unit = ReadText(kBoardRoot + "/lib/systemd/system/corvanet-board-work.service");
  EXPECT_EQ(UnitValues(unit, "EnvironmentFile"), std::vector<std::string>{name});
  const std::vector<std::string> exec = UnitValues(unit, "ExecStart");
  ASSERT_EQ(exec.size(), 1u);
  std::string command = kBoardRoot + exec[0];
  const std::string address = "${CORVANET_BOARD_DB}";
  const std::size_t at = command.find(address);
  ASSERT_NE(at, std::string::npos) << command;
  command.replace(at, address.size(), "\"$CORVANET_BOARD_DB\"");
  std::string said;
  const std::string script =
      "unset CORVANET_BOARD_DB; set -a; . '" + kBoardRoot + name + "'; exec " + command + " 2>&1";
  const int code = Tool({"sh", "-c", script}, said);
  EXPECT_EQ(code, 1) << said;
  EXPECT_NE(said.find("--db: ''"), std::string::npos) << said;
  EXPECT_NE(said.find("postgresql://"), std::string::npos) << said;
}

// What the maintainer scripts do, run for real against a scratch root: the
// commands they call that touch the system (adduser, chown, getent,
// dpkg-statoverride, systemctl and systemd's deb tools) are the only ones
// replaced, by ones that record their calls.
TEST(BoardPackage, RemovingKeepsTheDataAndOnlyPurgingDeletesIt) {
  // Each script is run as a copy whose /var/lib/corvanet-board is a scratch folder.
  const fs::path root = fs::path(CORVANET_BOARD_UNPACKED).parent_path() / "board-scripts-run";
  fs::remove_all(root);
  const fs::path state = root / "var/lib/corvanet-board";
  const fs::path bin = root / "bin";
  fs::create_directories(bin);
  const fs::path calls = root / "calls";
  // Stand-ins for what would change the machine; getent says the user is new.
  for (const char* tool : {"adduser", "chown", "getent", "dpkg-statoverride", "deb-systemd-helper",
                           "deb-systemd-invoke", "systemctl"}) {
    std::ofstream(bin / tool) << "#!/bin/sh\necho \"" << tool << " $*\" >> '" << calls.string()
                              << "'\n[ " << tool << " != getent ] && [ " << tool
                              << " != dpkg-statoverride ]\n";
    fs::permissions(bin / tool, fs::perms::owner_all);
  }
  const auto run = [&](const char* script, const char* argument) {
    std::string text = ReadText(std::string(CORVANET_SOURCE_DIR "/packaging/board-scripts/") + script);
    const std::string folder = "/var/lib/corvanet-board";
    for (std::size_t at = 0; (at = text.find(folder, at)) != std::string::npos; at += state.string().size()) {
      text.replace(at, folder.size(), state.string());
    }
    // A script that reached /var by any other spelling would touch the real
    // machine: it is not run.
    std::string rest = text;
    for (std::size_t at; (at = rest.find(state.string())) != std::string::npos;) rest.erase(at, state.string().size());
    if (rest.find("/var/") != std::string::npos) {
      ADD_FAILURE() << script << " names a folder under /var/ other than " << folder;
      return false;
    }
    const fs::path copy = root / script;
    std::ofstream(copy) << text;
    std::string output;
    return Tool({"env", "PATH=" + bin.string() + ":/usr/bin:/bin", "sh", copy.string(), argument}, output) == 0;
  };

  ASSERT_TRUE(run("postinst", "configure"));
  EXPECT_TRUE(fs::is_directory(state));
  EXPECT_EQ(fs::status(state).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const std::string made = ReadText(calls);
  EXPECT_NE(made.find("adduser --system --group"), std::string::npos) << made;
  EXPECT_NE(made.find("chown corvanet-board:corvanet-board " + state.string()), std::string::npos) << made;

  std::ofstream(state / "board.db") << "runs";
  ASSERT_TRUE(run("prerm", "remove"));
  ASSERT_TRUE(run("postrm", "remove"));
  EXPECT_TRUE(fs::exists(state / "board.db")) << "removing deleted the board's data";
  ASSERT_TRUE(run("postrm", "purge"));
  EXPECT_FALSE(fs::exists(state)) << "purging left the board's data";
  fs::remove_all(root);
}

TEST(BoardPackage, ManualPageCoversEachCommandAndItsFiles) {
  std::string page;
  ASSERT_EQ(Tool({"sh", "-c", "zcat '" + kBoardRoot + "/usr/share/man/man1/corvanet-board.1.gz'"}, page), 0);
  for (const char* section : {".TH CORVANET-BOARD 1", ".B corvanet-board serve", ".B corvanet-board work",
                              ".SH FILES", "/var/lib/corvanet-board/board.db"}) {
    EXPECT_NE(page.find(section), std::string::npos) << section;
  }
}

#endif  // CORVANET_BOARD_PACKAGE

}  // namespace
}  // namespace install
