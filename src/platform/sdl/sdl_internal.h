// What the parts of the SDL backend share with each other and with its tests:
// the live SDL objects, the picture and sound tables, and the start and stop
// steps InitPlatform and ShutdownPlatform run in each part.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>
#include <string_view>

#include "platform/program.h"

namespace sdl_backend {

// ---- window.cpp: the live objects, null outside InitPlatform/ShutdownPlatform.
SDL_Window* Window();
SDL_Renderer* Renderer();
// The 640 x 480 render target drawing goes to, unless it goes straight to the
// window (present.cpp).
SDL_Texture* BackBuffer();
// The renderer is SDL's software one, drawing into the window's own image.
bool RendersInSoftware();

// ---- direct_rendering.cpp
// True when the window is on an X server that offers no direct rendering, so
// that OpenGL there would be Mesa's software rasteriser.
bool LacksDirectRendering(SDL_Window* window);

// ---- present.cpp
// Where the back buffer lands in an output of this size: as large as fits,
// with its shape kept and centred, black bars on the sides left over.
SDL_Rect LetterboxRect(int outputWidth, int outputHeight);
void ResetPacing();
// On by default. Benchmarks that time frames back to back switch off the wait
// after each present; the present itself still happens.
void SetPacing(bool on);
// Drawing goes straight to the window when the renderer is the software one
// and the window is exactly 640 x 480; otherwise to the back buffer. Tests
// switch the window off (false) to compare the two.
void AllowDrawingToWindow(bool allowed);
bool DrawingToWindow();
// The window's own image while drawing goes there, else null.
SDL_Surface* WindowImage();
// Called as each frame starts: picks the target for the window as it is.
void FollowWindowSize();

// ---- input.cpp
// IsKeyDown(kKeyEscape) answers `down` (0 or 1) instead of the keyboard;
// -1 reads the keyboard again.
void ScriptEscape(int down);

// ---- events.cpp
void ResetEvents();
// The window is gone by other means than its close button; PumpMessages
// reports it closed from now on.
void MarkWindowClosed();

// ---- x11_errors.cpp
// Under X11, treats the window being destroyed from outside as a close
// instead of letting Xlib end the program. Call right after SDL starts video.
void WatchForLostWindow();
// The window the renderer settled on; errors naming it mean it is gone.
void RememberSettledWindow(SDL_Window* window);
// SDL_DestroyWindow, with the X errors it provokes for a lost window
// collected before SDL_Quit hands errors back to Xlib.
void DestroyWindowQuietly(SDL_Window* window);

// ---- pictures.cpp
// The opacity and tint last given to a texture, so that a draw under the same
// settings as the one before it on that texture makes no calls into SDL.
struct TextureMods {
  Uint8 alpha, red, green, blue;
};
struct Picture {
  SDL_Texture* texture;  // shared by every tile of one sheet
  SDL_Surface* tile;     // the source's pixels alone, RLE; on the software renderer only, else null
  SDL_Rect source;
  TextureMods* mods;  // the texture's, shared like it; lives as long as it
};
// The picture behind a handle, or null for a handle that draws nothing.
const Picture* FindPicture(PictureHandle handle);
// A picture file as 32-bit pixels with black made see-through, or null. The
// header is checked against the file and the bounds in platform.h before SDL
// allocates anything, as for every picture the game loads.
SDL_Surface* LoadKeyedSurface(const char* path);
void ReleasePictures();

// ---- drawing.cpp
void ResetDrawing();
// On by default: plain pictures drawn into the window's image are blitted
// from their run-length encoded tiles instead of through the renderer. Tests
// and benchmarks switch it off (false) to compare the two.
void AllowTileBlits(bool allowed);
// Paints a clear that is still waiting; before anything reads or shows the
// picture.
void SettleDrawing();

// ---- sound.cpp
void StartSound();
void StopSound();
bool SoundIsOpen();
// Pauses (true) or resumes every effect and the tune, for when the window is
// in the background.
void PauseSound(bool paused);
// The mixer channel of one voice of an effect, or -1.
int EffectChannel(SoundHandle sound, int voice);

// ---- tunes.cpp: the recordings through the mixer's music player, and the
// synthesiser behind its music hook for a MIDI file without its recording.
// After the audio device has opened. The synthesiser is started only when a
// tune needs it; without a soundfont or a usable output format such a tune
// stays silent.
void StartTunes();
void StopTunes();
// The player's music level, 0..1 of the tunes' own; kept for the next start.
void SetTuneLevel(double share);
void PauseTunes(bool paused);
// A tune has been started and has not come to its end or been stopped.
bool TunePlaying();
bool TunePaused();
// SDL_SOUNDFONTS when set, else the first of Debian's General MIDI fonts
// installed, else null.
const char* ChosenSoundFont();

// ---- input.cpp
void StartControllers();
void StopControllers();
// SDL_CONTROLLERDEVICEADDED and SDL_CONTROLLERDEVICEREMOVED.
void HandleControllerEvent(const SDL_Event& event);
// SDL_KEYDOWN and SDL_KEYUP: the keyboard the pad bits are read from.
void HandleKeyEvent(const SDL_KeyboardEvent& key);
// SDL_CONTROLLERBUTTONDOWN: a press that may end before the next reading.
void HandleButtonEvent(const SDL_ControllerButtonEvent& button);
bool ControllerIsOpen();

// ---- sound_keys.cpp
// indicator.bmp from the data folder; without it the keys work unseen.
void LoadIndicator();
void ReleaseIndicator();
// A key going down: true when it was one of the sound keys and was taken.
bool HandleSoundKey(const SDL_KeyboardEvent& key);
bool IndicatorShown();
// Over the finished frame, in the back buffer, while the indicator is up;
// each call counts one of its frames.
void DrawIndicator();

// ---- board_panel.cpp
// Over the finished frame, after the indicator: the board's panel and notice
// and the watching bar, as the program last asked.
void DrawBoardPanel();

// ---- overlay_text.cpp
// `text` in the platform's small font (pixel_font.h), its top-left corner at
// (x, y), each font pixel `scale` screen pixels square, in the renderer's
// draw colour; returns the x after its last glyph's advance.
int DrawOverlayText(SDL_Renderer* renderer, std::string_view text, int x, int y, int scale);
// The dark, see-through box every panel over the frame sits in.
void DrawOverlayBox(SDL_Renderer* renderer, const SDL_Rect& box);

// ---- bindings.cpp
// One controller input: a button, or one half of a stick or a trigger.
struct PadInput {
  bool axis;
  int index;  // SDL_GameControllerButton, or SDL_GameControllerAxis for an axis
  int sign;   // for an axis: -1 the negative half, +1 the positive
};
// The pad bits a key sets.
std::uint32_t KeyBits(SDL_Scancode code);
// The controller inputs bound to one pad bit; `inputs` points at them.
int PadInputsOf(std::uint32_t bit, const PadInput*& inputs);
// Back to the game's own keys and buttons.
void ResetBindings();

}  // namespace sdl_backend
