// The program's icon for the desktop's menus, made from the game's own art:
// the angel's flying tile on the day sky, in a square with rounded corners.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "assetgen/picture_image.h"

namespace assetgen {

// The sizes desktops look for in the hicolor theme.
inline const std::vector<int> kIconSizes = {16, 32, 48, 64, 128, 256};

// The icon's pixel art, 32 x 32, before it is scaled.
bool ReadIconArt(const std::filesystem::path& assets, Image& art, std::string& error);

// One pixel of the icon at `size` px: the art's nearest pixel, and how much of
// the pixel lies inside the rounded corners (0..255).
struct IconPixel {
  Rgb colour;
  int alpha;
};
std::vector<IconPixel> RenderIcon(const Image& art, int size);

// Writes FOLDER/NxN/apps/NAME.png for every size and FOLDER/scalable/apps/NAME.svg
// (one rectangle per run of equal pixels), the layout of an icon theme.
bool WriteIcons(const std::filesystem::path& assets, const std::filesystem::path& folder,
                const std::string& name, std::string& error);

}  // namespace assetgen
