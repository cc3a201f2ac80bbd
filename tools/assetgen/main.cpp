// corvanet-assetgen ASSETS DATA [--contact-sheet FILE]
// corvanet-assetgen --icons ASSETS FOLDER NAME
//
// Writes every picture, sound and tune of DATA from the sources in ASSETS,
// and with --contact-sheet also a BMP of every picture at 4x for review.
// With --icons it writes the program's icon instead, as an icon theme's
// FOLDER/SIZE/apps/NAME.png and .svg.
// Exit 0 on success; 2 with one line on stderr for bad arguments or a bad
// source.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "assetgen/assetgen.h"
#include "assetgen/icons.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "corvanet-assetgen: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--icons") {
    if (argc != 5) return Fail("usage: corvanet-assetgen --icons ASSETS FOLDER NAME");
    std::string error;
    if (!assetgen::WriteIcons(argv[2], argv[3], argv[4], error)) return Fail(error);
    return 0;
  }
  if (argc != 3 && !(argc == 5 && std::string_view(argv[3]) == "--contact-sheet")) {
    return Fail("usage: corvanet-assetgen ASSETS DATA [--contact-sheet FILE]");
  }
  const std::filesystem::path assets = argv[1];
  const std::filesystem::path data = argv[2];
  std::error_code ignored;
  std::filesystem::create_directories(data, ignored);

  std::string error;
  if (!assetgen::WritePictures(assets, data, error) || !assetgen::WriteSounds(assets, data, error) ||
      !assetgen::WriteTunes(assets, data, error)) {
    return Fail(error);
  }
  if (argc == 5 && !assetgen::WriteContactSheet(assets, argv[4], error)) return Fail(error);
  return 0;
}
