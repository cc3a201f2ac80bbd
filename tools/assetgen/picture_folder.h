// The picture sources of an assets folder, read in a fixed order.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "assetgen/picture_image.h"

namespace assetgen {

struct NamedPicture {
  std::string name;  // the source's stem: "angel" for angel.pic, written as angel.bmp
  Picture picture;
};

// Every assets/pictures/*.pic, by name; other files there (fonts, notes) are
// only read through the sources that use them.
bool ReadPictureFolder(const std::filesystem::path& assets, std::vector<NamedPicture>& pictures,
                       std::string& error);

}  // namespace assetgen
