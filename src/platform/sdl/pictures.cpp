// Loading pictures and sheets of tiles from BMP files, and the table their
// handles index.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/data_paths.h"
#include "platform/picture_grid.h"
#include "platform/platform.h"
#include "platform/sdl/file_checks.h"
#include "platform/sdl/sdl_internal.h"

namespace sdl_backend {
namespace {

// A texture with the modulation it carries; SDL starts every texture opaque
// and untinted.
struct LoadedTexture {
  SDL_Texture* texture;
  TextureMods mods = {SDL_ALPHA_OPAQUE, 255, 255, 255};
};

std::vector<Picture> pictures;
// Each once, however many tiles share it; held by pointer so that the
// pictures' pointers to the modulation stay put as more are loaded.
std::vector<std::unique_ptr<LoadedTexture>> textures;

// Transparency comes from the colour key alone: whatever alpha the file may
// carry, exactly the pixels of pure black become clear and all others opaque.
// Working on 32-bit ARGB makes that a plain test of the low 24 bits, so a
// near-black like (16, 16, 24) stays solid.
void KeyOutBlack(SDL_Surface* surface) {
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  auto* bytes = static_cast<std::uint8_t*>(surface->pixels);
  for (int y = 0; y < surface->h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(bytes + static_cast<std::ptrdiff_t>(y) * surface->pitch);
    for (int x = 0; x < surface->w; ++x) {
      const std::uint32_t rgb = row[x] & 0x00FFFFFFu;
      row[x] = rgb == 0 ? 0u : (rgb | 0xFF000000u);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

// The texture blends by its alpha at all times, so that the key still holds
// when a picture is drawn see-through or tinted.
LoadedTexture* MakeTexture(SDL_Surface* surface) {
  SDL_Texture* texture = SDL_CreateTextureFromSurface(Renderer(), surface);
  if (texture == nullptr) return nullptr;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  textures.push_back(std::make_unique<LoadedTexture>(LoadedTexture{texture}));
  return textures.back().get();
}

// Encodes a tile for pixels of the window's format now, which frees its plain
// pixels at once rather than on its first draw, when every tile loaded would
// still be holding them. Any blit does it; this one lands on a scratch pixel.
void EncodeForWindow(SDL_Surface* tile) {
  SDL_Surface* window = SDL_GetWindowSurface(Window());
  if (window == nullptr) return;
  SDL_Surface* scratch = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, window->format->format);
  if (scratch == nullptr) return;
  SDL_BlitSurface(tile, nullptr, scratch, nullptr);
  SDL_FreeSurface(scratch);
}

// The software renderer blends a texture pixel by pixel, every pixel of every
// draw, though each of ours is either clear or opaque. Run-length encoded, a
// surface blitted with the same blend mode skips the clear runs and copies the
// opaque ones, to the same bytes, in about a third of the time; SDL encodes it
// for the format of the surface it is first blitted to.
// Each tile gets a surface of its own: a run-length encoded sheet has to be
// walked run by run down to a tile's rows and along to its columns.
SDL_Surface* CutRunLengthTile(SDL_Surface* sheet, const SDL_Rect& source) {
  if (!RendersInSoftware()) return nullptr;
  SDL_Surface* tile = SDL_CreateRGBSurfaceWithFormat(0, source.w, source.h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (tile == nullptr) return nullptr;
  SDL_Rect from = source;
  if (SDL_SetSurfaceBlendMode(sheet, SDL_BLENDMODE_NONE) != 0 || SDL_BlitSurface(sheet, &from, tile, nullptr) != 0 ||
      SDL_SetSurfaceBlendMode(tile, SDL_BLENDMODE_BLEND) != 0 || SDL_SetSurfaceRLE(tile, 1) != 0) {
    SDL_FreeSurface(tile);
    return nullptr;
  }
  EncodeForWindow(tile);
  return tile;
}

PictureHandle AddPicture(LoadedTexture& texture, SDL_Surface* sheet, const SDL_Rect& source) {
  pictures.push_back({texture.texture, CutRunLengthTile(sheet, source), source, &texture.mods});
  return static_cast<PictureHandle>(pictures.size() - 1);
}

}  // namespace

// SDL makes and clears the whole surface a header declares before it reads a
// pixel, so the header is checked against the file and the bounds first.
SDL_Surface* LoadKeyedSurface(const char* path) {
  if (path == nullptr || Renderer() == nullptr) return nullptr;
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(DataPath(path), kMostPictureFileBytes, bytes)) return nullptr;
  if (!PictureFileFits(bytes.data(), bytes.size())) return nullptr;
  SDL_Surface* loaded = SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
  if (loaded == nullptr) return nullptr;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (argb != nullptr) KeyOutBlack(argb);
  return argb;
}

const Picture* FindPicture(PictureHandle handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= pictures.size()) return nullptr;
  return &pictures[static_cast<std::size_t>(handle)];
}

void ReleasePictures() {
  for (const Picture& picture : pictures) SDL_FreeSurface(picture.tile);
  for (const auto& loaded : textures) SDL_DestroyTexture(loaded->texture);
  textures.clear();
  pictures.clear();
}

}  // namespace sdl_backend

using namespace sdl_backend;

PictureHandle LoadPicture(const char* path) {
  SDL_Surface* surface = LoadKeyedSurface(path);
  if (surface == nullptr) return -1;
  const SDL_Rect whole{0, 0, surface->w, surface->h};
  LoadedTexture* texture = MakeTexture(surface);
  const PictureHandle handle = texture != nullptr ? AddPicture(*texture, surface, whole) : -1;
  SDL_FreeSurface(surface);
  return handle;
}

int LoadPictureGrid(const char* path, int tileCount, int columns, int rows, int tileWidth,
                    int tileHeight, PictureHandle* handles) {
  if (!PrepareGridHandles(tileCount, columns, rows, tileWidth, tileHeight, handles)) return -1;

  SDL_Surface* surface = LoadKeyedSurface(path);
  if (surface == nullptr) return -1;
  if (surface->w < static_cast<long long>(columns) * tileWidth ||
      surface->h < static_cast<long long>(rows) * tileHeight) {
    SDL_FreeSurface(surface);
    return -1;
  }
  LoadedTexture* texture = MakeTexture(surface);
  if (texture != nullptr) {
    for (int i = 0; i < tileCount; ++i) {
      const SDL_Rect tile{i % columns * tileWidth, i / columns * tileHeight, tileWidth, tileHeight};
      handles[i] = AddPicture(*texture, surface, tile);
    }
  }
  SDL_FreeSurface(surface);
  return texture != nullptr ? 0 : -1;
}
