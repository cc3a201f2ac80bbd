// corvanet-assetgen: every file of data/ made from the text sources of
// assets/. The same sources always give the same bytes, so data/ can be
// committed and checked against a fresh generation.
#pragma once

#include <filesystem>
#include <string>

namespace assetgen {

// Each writer reads its own folder below `assets` (pictures/, sounds/,
// tunes/) and writes its files into `data`, which must exist. On a bad source
// it stops and returns false with one line naming the file and what is wrong.
bool WritePictures(const std::filesystem::path& assets, const std::filesystem::path& data,
                   std::string& error);
bool WriteSounds(const std::filesystem::path& assets, const std::filesystem::path& data,
                 std::string& error);
bool WriteTunes(const std::filesystem::path& assets, const std::filesystem::path& data,
                std::string& error);

// Every picture at four times its size on one sheet, as a 24-bit BMP, for a
// reviewer to look at.
bool WriteContactSheet(const std::filesystem::path& assets, const std::filesystem::path& file,
                       std::string& error);

}  // namespace assetgen
