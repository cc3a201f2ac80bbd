// The page served by the board (--web) over real HTTP: only the page's own
// files, each with its media type, an ETag and Cache-Control; a copy the
// browser holds revalidated with a 304 until the file changes; /play sent on
// to /play/; build trees, dotfiles and other files never served.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "board_server.h"

namespace {

namespace fs = std::filesystem;
using boardtest::BoardServer;
using boardtest::Reply;

// A header's value from a reply, or "" (names compared without case).
std::string Header(const Reply& reply, const std::string& name) {
  // The name must start the headers or follow a CRLF, so "X-ETag" does not match "ETag", and case
  // is ignored. Group 2 is the value up to the end of the line. An empty header and a missing one
  // both give "".
  const std::regex line("(^|\r\n)" + name + ": ([^\r\n]*)", std::regex::icase);
  std::smatch found;
  return std::regex_search(reply.headers, found, line) ? found[2].str() : "";
}

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  // Binary mode keeps the wasm file's zero bytes. The temporary stream closes at the end of the
  // statement, so the file is complete before the server is asked for it.
  std::ofstream(file, std::ios::binary) << text;
}

class WebFiles : public ::testing::Test {
 protected:
  // A build of the page as ./web.sh leaves it, build tree and all.
  WebFiles() {
    const fs::path web = folder_.path() / "build-web";
    Write(web / "index.html", "<!doctype html><title>page</title>");
    Write(web / "board.js", "// board");
    Write(web / "keys.js", "// keys");
    Write(web / "corvanet.js", "// code loader");
    // Built with an explicit length of 8 because the literal holds zero bytes, where a const char*
    // constructor would stop.
    Write(web / "corvanet.wasm", std::string("\0asm\1\0\0\0", 8));
    Write(web / "title.png", "\x89PNG");
    Write(web / "data" / "day.ogg", "OggS");
    Write(web / "data" / "shot.wav", "RIFF");
    Write(web / "build" / "CMakeCache.txt", "CMAKE_CXX_COMPILER=secret");
    Write(web / "build" / "compile_commands.json", "[]");
    Write(web / "build" / "corvanet.js", "// a build tree's copy");
    Write(web / "compile_commands.json", "[]");
    Write(web / ".git-credentials", "secret");
    Write(web / "data" / ".hidden.ogg", "OggS");
    Write(web / "package" / "data" / "pictures.z", "z");
    Write(web / "notes.txt", "notes");
    web_ = web;
  }

  testsupport::TempDir folder_;
  fs::path web_;
};

TEST_F(WebFiles, OnlyThePagesOwnFilesAreServedEachWithItsTypeAndCacheHeaders) {
  BoardServer board({"--web", web_.string()});
  ASSERT_TRUE(board.Running());
  const struct {
    const char* path;
    int status;
    const char* type;  // for a 200
  } cases[] = {
      {"/play/", 200, "text/html; charset=utf-8"},
      {"/play/index.html", 200, "text/html; charset=utf-8"},
      {"/play/board.js", 200, "text/javascript"},
      {"/play/corvanet.js", 200, "text/javascript"},
      {"/play/corvanet.wasm", 200, "application/wasm"},
      {"/play/title.png", 200, "image/png"},
      {"/play/data/day.ogg", 200, "audio/ogg"},
      {"/play/data/shot.wav", 200, "audio/wav"},
      {"/play/build/CMakeCache.txt", 404, nullptr},
      {"/play/build/compile_commands.json", 404, nullptr},
      {"/play/build/corvanet.js", 404, nullptr},
      {"/play/compile_commands.json", 404, nullptr},
      {"/play/.git-credentials", 404, nullptr},
      {"/play/data/.hidden.ogg", 404, nullptr},
      {"/play/package/data/pictures.z", 404, nullptr},
      {"/play/notes.txt", 404, nullptr},
      {"/play/data/", 404, nullptr},
      {"/play/data/../board.js", 404, nullptr},
      {"/play/%62oard.js", 404, nullptr},
      {"/play//board.js", 404, nullptr},
      {"/play/board.js/", 404, nullptr},
      {"/play/data/day.ogg.wav", 200, "audio/wav"},
  };
  // Written after the server started, yet expected to be served as audio/wav, so files are looked
  // up per request and the type comes from the last extension.
  Write(web_ / "data" / "day.ogg.wav", "RIFF");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Reply reply = board.Get(c.path);
    EXPECT_EQ(reply.status, c.status);
    if (c.status != 200) {
      // A refusal carries no ETag, so it cannot be cached as if it were a file.
      EXPECT_EQ(Header(reply, "ETag"), "");
      EXPECT_EQ(reply.body.find("secret"), std::string::npos);
      continue;
    }
    EXPECT_EQ(Header(reply, "Content-Type"), c.type);
    EXPECT_EQ(Header(reply, "Cache-Control"), "no-cache");
    // Only the form is pinned: two lower-case hex numbers joined by a dash, in quotes.
    EXPECT_TRUE(std::regex_match(Header(reply, "ETag"), std::regex("\"[0-9a-f]+-[0-9a-f]+\"")))
        << Header(reply, "ETag");
  }
}

TEST_F(WebFiles, ACopyTheBrowserHoldsIsRevalidatedUntilTheFileChanges) {
  BoardServer board({"--web", web_.string()});
  ASSERT_TRUE(board.Running());
  const Reply first = board.Get("/play/corvanet.wasm");
  ASSERT_EQ(first.status, 200);
  ASSERT_EQ(first.body, std::string("\0asm\1\0\0\0", 8));
  const std::string tag = Header(first, "ETag");
  ASSERT_FALSE(tag.empty());

  const auto asking = [&](const std::string& ifNoneMatch) {
    // Sent raw so the If-None-Match value reaches the server exactly as written, including the
    // weak prefix, lists, "*" and an unquoted tag.
    return board.Raw("GET /play/corvanet.wasm HTTP/1.1\r\nHost: t\r\nConnection: close\r\nIf-None-Match: " +
                     ifNoneMatch + "\r\n\r\n");
  };
  const struct {
    const char* name;
    std::string ifNoneMatch;
    int status;
  } cases[] = {
      {"its own tag", tag, 304},
      {"its own tag, weak", "W/" + tag, 304},
      {"among others", "\"0-0\", " + tag, 304},
      {"any", "*", 304},
      {"another tag", "\"1-2\"", 200},
      {"the tag without quotes", tag.substr(1, tag.size() - 2), 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Reply reply = asking(c.ifNoneMatch);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(Header(reply, "ETag"), tag);
    EXPECT_EQ(Header(reply, "Cache-Control"), "no-cache");
    // A 304 carries the same ETag and Cache-Control as the 200 but no body, while a 200 here
    // carries all 8 bytes.
    EXPECT_EQ(reply.body.size(), c.status == 304 ? 0u : 8u);
  }

  // A new build of the page: a new tag, and the old one fetches it whole.
  Write(web_ / "corvanet.wasm", std::string("\0asm\1\0\0\0\1", 9));
  // The file grew from 8 to 9 bytes, so the old tag no longer matches and the whole new file comes
  // back with a new tag.
  const Reply changed = asking(tag);
  EXPECT_EQ(changed.status, 200);
  EXPECT_EQ(changed.body.size(), 9u);
  EXPECT_NE(Header(changed, "ETag"), tag);
}

TEST_F(WebFiles, TheFrontDoorLeadsToPlayAndPlayWithoutItsSlashIsSentOn) {
  BoardServer board({"--web", web_.string()});
  ASSERT_TRUE(board.Running());
  const struct {
    const char* target;
    const char* location;
  } cases[] = {
      {"/play", "/play/"},
      {"/play?replay=/api/v1/runs/0123456789abcdef0123456789abcdef/replay",
       "/play/?replay=/api/v1/runs/0123456789abcdef0123456789abcdef/replay"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const Reply reply = board.Get(c.target);
    EXPECT_EQ(reply.status, 301);
    EXPECT_EQ(Header(reply, "Location"), c.location);
  }
  // The front door says what the board is and leads to the page.
  const Reply door = board.Get("/");
  EXPECT_EQ(door.status, 200);
  EXPECT_NE(door.body.find("Corvanet is an arcade shooter"), std::string::npos);
  EXPECT_NE(door.body.find("<a href=\"/play/\">Play Corvanet"), std::string::npos) << door.body;

  // Without --web there is no page to send anyone to.
  BoardServer bare;
  ASSERT_TRUE(bare.Running());
  EXPECT_EQ(bare.Get("/play").status, 404);
  EXPECT_EQ(bare.Get("/play/").status, 404);
  const Reply bareDoor = bare.Get("/");
  EXPECT_NE(bareDoor.body.find("Corvanet is an arcade shooter"), std::string::npos);
  EXPECT_EQ(bareDoor.body.find("/play/"), std::string::npos);
}

}  // namespace
