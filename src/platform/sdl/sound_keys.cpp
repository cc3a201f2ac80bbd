// The player's sound keys, which work in every scene without the game
// knowing, and the indicator they show for a moment over the finished frame:
// M mutes and unmutes, - and = (keypad - and +) turn the effects down and up,
// [ and ] the music.
#include "platform/program.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sound_indicator.h"

namespace sdl_backend {
namespace {

using namespace sound_indicator;

enum class Shown { kEffects, kMusic };

SDL_Texture* art = nullptr;
int framesLeft = 0;
Shown shown = Shown::kEffects;

void DrawTile(SDL_Renderer* renderer, int tile, int x, int y) {
  const SDL_Rect source{tile * kTile, 0, kTile, kTile};
  const SDL_Rect target{x, y, kTile * kScale, kTile * kScale};
  SDL_RenderCopy(renderer, art, &source, &target);
}

}  // namespace

void LoadIndicator() {
  framesLeft = 0;
  // Checked and keyed as every picture of the game is: black see-through.
  SDL_Surface* surface = LoadKeyedSurface("./data/indicator.bmp");
  if (surface == nullptr) return;
  art = SDL_CreateTextureFromSurface(Renderer(), surface);
  SDL_FreeSurface(surface);
  if (art == nullptr) return;
  SDL_SetTextureBlendMode(art, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(art, SDL_ScaleModeNearest);
}

void ReleaseIndicator() {
  if (art != nullptr) SDL_DestroyTexture(art);
  art = nullptr;
  framesLeft = 0;
}

bool HandleSoundKey(const SDL_KeyboardEvent& key) {
  const SDL_Scancode code = key.keysym.scancode;
  // A key the player has given to the game is the game's.
  if (KeyBits(code) != 0) return false;
  SoundLevels levels = GetSoundLevels();
  switch (code) {
    case SDL_SCANCODE_M:
      if (key.repeat != 0) return true;
      levels.mute = !levels.mute;
      shown = Shown::kEffects;
      break;
    case SDL_SCANCODE_MINUS:
    case SDL_SCANCODE_KP_MINUS:
      levels.effects = levels.effects - kStep;
      shown = Shown::kEffects;
      break;
    case SDL_SCANCODE_EQUALS:
    case SDL_SCANCODE_KP_PLUS:
      levels.effects = levels.effects + kStep;
      shown = Shown::kEffects;
      break;
    case SDL_SCANCODE_LEFTBRACKET:
      levels.music = levels.music - kStep;
      shown = Shown::kMusic;
      break;
    case SDL_SCANCODE_RIGHTBRACKET:
      levels.music = levels.music + kStep;
      shown = Shown::kMusic;
      break;
    default:
      return false;
  }
  // Kept within 0..100 there.
  SetSoundLevels(levels);
  framesLeft = kIndicatorFrames;
  return true;
}

bool IndicatorShown() { return framesLeft > 0; }

void DrawIndicator() {
  SDL_Renderer* renderer = Renderer();
  if (framesLeft <= 0 || renderer == nullptr) return;
  --framesLeft;
  if (art == nullptr) return;
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, 24, 24, 40, 208);
  const SDL_Rect panel{kPanelX, kPanelY, kPanelWidth, kPanelHeight};
  SDL_RenderFillRect(renderer, &panel);
  SDL_SetRenderDrawColor(renderer, 16, 16, 24, SDL_ALPHA_OPAQUE);
  SDL_RenderDrawRect(renderer, &panel);

  const SoundLevels levels = GetSoundLevels();
  const int level = shown == Shown::kMusic ? levels.music : levels.effects;
  const int x = kPanelX + 8;
  const int y = kPanelY + 8;
  DrawTile(renderer, shown == Shown::kMusic ? kNoteTile : kSpeakerTile, x, y);
  if (levels.mute) DrawTile(renderer, kCrossTile, x, y);
  const int lit = levels.mute ? 0 : level / kStep;
  for (int step = 0; step < kSteps; ++step) {
    DrawTile(renderer, step < lit ? kLitTile : kUnlitTile, x + 40 + step * kStepPitch, y);
  }
}

}  // namespace sdl_backend
