// What the parts of the browser backend share: the back buffer the game draws
// into, the picture table, and the start and stop steps InitPlatform and
// ShutdownPlatform run in each part.
// Input held or scripted, the frame-output gate, the voices and the volume
// law are every backend's, in src/platform/.
#pragma once

#include <cstdint>

#include "platform/program.h"

namespace web_backend {

// ---- drawing.cpp: the back buffer, one 32-bit pixel per place, laid out as
// the canvas wants its bytes (red, green, blue, alpha in memory order); alpha
// is always opaque.
std::uint32_t* BackBufferPixels();
void ResetDrawing();

// ---- pictures.cpp
// A decoded picture: its pixels in the back buffer's layout, black keyed out
// (alpha 0), every other pixel opaque.
struct Image {
  int width = 0;
  int height = 0;
  std::uint32_t* pixels = nullptr;
};
struct Picture {
  const Image* image;  // shared by every tile of one sheet
  int x, y, width, height;  // the part of it this handle draws
};
const Picture* FindPicture(PictureHandle handle);
void ReleasePictures();
// Where a file the game names ("./data/...") lies in the page's package, or
// in the folder SetDataFolder named. The package is mounted apart from the
// working folder, which holds only what the game writes (its record file) and
// is kept in browser storage.
void PackagePath(const char* path, char* out, int outSize);
// A whole sheet decoded as a picture is, held until ReleasePictures; null
// when it cannot be read.
const Image* LoadSheet(const char* path);

// ---- sound_keys.cpp: the player's sound keys and their indicator.
// indicator.bmp, after each InitPlatform; without it the keys work unseen.
void LoadIndicator();
// Puts into effect the sound keys pressed since the last call.
void TakeSoundKeys();
// What the canvas shows of `frame`: the frame itself, or a copy with the
// indicator over it while that is up (one frame of its time used).
const std::uint32_t* WithIndicator(const std::uint32_t* frame);

// ---- sound.cpp
void StartSound();
void StopSound();

}  // namespace web_backend
