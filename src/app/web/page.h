// What the web entry point asks of its page (page_library.js): the address's
// settings, whether the page is in view, the clock and the animation frames
// that drive it, the stopped notice and browser storage for the folder the
// game writes its record in.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
// A whole number from the page's address (?name=N), or -1 when absent.
double corvanet_page_number(const char* name);
// Text from the page's address (?name=...), or null when absent; the caller frees it.
char* corvanet_page_text(const char* name);
// 1 when the address asks for the scripted mode (?scripted or ?script=...).
int corvanet_page_scripted();
// The page's clock in milliseconds (fractions included), for pacing only.
double corvanet_page_now();
// From the next animation frame on, calls corvanet_animation_frame once per
// frame the browser draws, for as long as the page lives.
void corvanet_page_animate();
// 1 while the page is hidden or has lost the keyboard: the game stands still.
int corvanet_page_halted();
// Shows that the game has stopped; a click or key then calls corvanet_restart.
void corvanet_page_stopped();
// Mounts browser storage as the working folder and fills it from what was
// kept; calls corvanet_storage_ready once done, whether or not storage works.
void corvanet_storage_open();
// Writes the folder back to browser storage if anything in it changed.
void corvanet_storage_sync();
// The scripted mode's input and dump, when the address carries them.
void corvanet_page_run_address_script();

// The replay ?replay=URL named, fetched before corvanet_storage_ready, or
// null when there is none; the caller frees it.
char* corvanet_page_replay_text();
// Shows why a replay could not be watched.
void corvanet_page_problem(const char* text);
// 1 with the player's public key (32 bytes) in `out` when the page holds
// their WebCrypto key; 0 when it has none (no WebCrypto or no storage).
int corvanet_page_player_key(unsigned char* out);
// 1 when the page checked, before handing the text over, that `signature`
// is `key`'s over exactly the `size` bytes of `message`.
int corvanet_page_signature_checked(const unsigned char* key, const char* message, unsigned long size,
                                    const unsigned char* signature);
// A game ended (lost: 1, quit to the title: 0) and its replay was just
// written: the page signs it, keeps it and sends it to its board.
void corvanet_page_game_ended(int lost);
}

// `text` copied for the page as a C string, which the page frees; null when
// memory runs out.
inline char* TextForPage(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}
