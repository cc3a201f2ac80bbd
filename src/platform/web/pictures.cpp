// Loading pictures and sheets of tiles from BMP files, and the table their
// handles index. The browser has no BMP reader the game could call without
// waiting, so the files are decoded here: uncompressed 24- and 32-bit BMPs,
// stored either way up, which is what data/ holds.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/data_paths.h"
#include "platform/picture_grid.h"
#include "platform/platform.h"
#include "platform/web/web_internal.h"

namespace web_backend {
namespace {

// Each image once, however many tiles share it; held by pointer so that the
// pictures' pointers stay put as more are loaded.
struct OwnedImage {
  Image image;
  std::vector<std::uint32_t> pixels;
};

std::vector<Picture> pictures;
std::vector<std::unique_ptr<OwnedImage>> images;

constexpr const char* kPackageRoot = "/corvanet/";

std::vector<unsigned char> ReadWholeFile(const char* path) {
  std::vector<unsigned char> bytes;
  char resolved[512];
  PackagePath(path, resolved, sizeof resolved);
  std::FILE* file = std::fopen(resolved, "rb");
  if (file == nullptr) return bytes;
  unsigned char chunk[4096];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  return bytes;
}

std::uint32_t Little(const std::vector<unsigned char>& b, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | b[at + static_cast<std::size_t>(i)];
  return value;
}

// Transparency comes from the colour key alone, as on the desktop: exactly
// the pixels of pure black become clear, whatever alpha the file carries.
std::uint32_t Keyed(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  if ((red | green | blue) == 0) return 0;
  return red | green << 8 | blue << 16 | 0xFF000000u;
}

OwnedImage* Decode(const std::vector<unsigned char>& b) {
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return nullptr;
  const std::uint32_t dataAt = Little(b, 10, 4);
  const auto width = static_cast<std::int32_t>(Little(b, 18, 4));
  const auto signedHeight = static_cast<std::int32_t>(Little(b, 22, 4));
  const std::uint32_t bits = Little(b, 28, 2);
  const std::uint32_t compression = Little(b, 30, 4);
  // Compression 3 (bit fields) is accepted only for the usual 32-bit layout.
  if (width <= 0 || signedHeight == 0 || width > 16384 || signedHeight > 16384 ||
      signedHeight < -16384) {
    return nullptr;
  }
  if (!((bits == 24 && compression == 0) || (bits == 32 && (compression == 0 || compression == 3)))) {
    return nullptr;
  }
  const bool bottomUp = signedHeight > 0;
  const int height = bottomUp ? signedHeight : -signedHeight;
  const std::size_t bytesPerPixel = bits / 8;
  const std::size_t stride = (static_cast<std::size_t>(width) * bytesPerPixel + 3) / 4 * 4;
  if (dataAt > b.size() || stride * static_cast<std::size_t>(height) > b.size() - dataAt) return nullptr;

  auto owned = std::make_unique<OwnedImage>();
  owned->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const int fileRow = bottomUp ? height - 1 - y : y;
    const std::size_t row = dataAt + static_cast<std::size_t>(fileRow) * stride;
    for (int x = 0; x < width; ++x) {
      const std::size_t at = row + static_cast<std::size_t>(x) * bytesPerPixel;
      owned->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          Keyed(b[at + 2], b[at + 1], b[at]);
    }
  }
  owned->image = {width, height, owned->pixels.data()};
  images.push_back(std::move(owned));
  return images.back().get();
}

OwnedImage* LoadImage(const char* path) {
  if (path == nullptr) return nullptr;
  return Decode(ReadWholeFile(path));
}

PictureHandle AddPicture(const Image& image, int x, int y, int width, int height) {
  pictures.push_back({&image, x, y, width, height});
  return static_cast<PictureHandle>(pictures.size() - 1);
}

}  // namespace

void PackagePath(const char* named, char* out, int outSize) {
  const char* path = DataPath(named);
  if (path[0] == '/') {
    std::snprintf(out, static_cast<std::size_t>(outSize), "%s", path);
    return;
  }
  if (path[0] == '.' && path[1] == '/') path += 2;
  std::snprintf(out, static_cast<std::size_t>(outSize), "%s%s", kPackageRoot, path);
}

const Image* LoadSheet(const char* path) {
  const OwnedImage* loaded = LoadImage(path);
  return loaded == nullptr ? nullptr : &loaded->image;
}

const Picture* FindPicture(PictureHandle handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= pictures.size()) return nullptr;
  return &pictures[static_cast<std::size_t>(handle)];
}

void ReleasePictures() {
  pictures.clear();
  images.clear();
}

}  // namespace web_backend

using namespace web_backend;

PictureHandle LoadPicture(const char* path) {
  const OwnedImage* loaded = LoadImage(path);
  if (loaded == nullptr) return -1;
  return AddPicture(loaded->image, 0, 0, loaded->image.width, loaded->image.height);
}

int LoadPictureGrid(const char* path, int tileCount, int columns, int rows, int tileWidth,
                    int tileHeight, PictureHandle* handles) {
  if (!PrepareGridHandles(tileCount, columns, rows, tileWidth, tileHeight, handles)) return -1;
  const OwnedImage* loaded = LoadImage(path);
  if (loaded == nullptr) return -1;
  if (loaded->image.width < static_cast<long long>(columns) * tileWidth ||
      loaded->image.height < static_cast<long long>(rows) * tileHeight) {
    return -1;
  }
  for (int i = 0; i < tileCount; ++i) {
    handles[i] = AddPicture(loaded->image, i % columns * tileWidth, i / columns * tileHeight,
                            tileWidth, tileHeight);
  }
  return 0;
}
