// The player's settings for one run of the program: read before the window
// opens, put into effect through the platform, and the sound levels the
// player changes with the keys in play written back once they have settled;
// keys rebound while the game runs written and bound at once.
#pragma once

#include "app/command_line.h"
#include "settings/settings.h"

// Reads the settings file (the one the command line names, else the player's
// own settings.toml), says on standard error what was wrong in it, one line
// each, and sets the window, the sound, the keys and the controller from it,
// with the command line winning. Call before InitPlatform.
void UsePlayerSettings(const CommandLine& line);

// Once after every frame: saves the sound levels once the player has left
// them alone for a moment, so that a run of key presses makes one write.
void KeepPlayerSettings();

// At the end of the run: saves what is still unsaved.
void SavePlayerSettings();

// For a form that rebinds the keys while the game runs (the page's), after
// UsePlayerSettings. The keys of each control as the settings file has them
// now (the defaults where it names none); false, with `problem` saying why,
// when the file cannot be written (not TOML, say), so the keys cannot change.
bool ReadPlayerKeys(KeyLists& keys, std::string& problem);

// Makes `key` the one key of `control` (GiveKey says what the others lose),
// writes that to the settings file (as SaveKeySettings does) and binds it at
// once: keys only map to pad bits, so the game's rules and state are
// untouched. False, with nothing written or bound, when the file cannot be
// written or the platform knows no key called `key`.
bool GivePlayerKey(Control control, const std::string& key, KeyGiven& given, std::string& problem);

// Every control back on its default keys, written and bound the same way.
bool ResetPlayerKeys(std::string& problem);

// The score board as the settings file and the command line (which wins)
// name it, read without the platform. Problems in the file are told on
// standard error only when `tell` (UsePlayerSettings tells them otherwise).
BoardSettings PlayerBoard(const CommandLine& line, bool tell);
