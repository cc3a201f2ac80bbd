// The player's settings for one run of the program: read before the window
// opens, put into effect through the platform, and the sound levels the
// player changes with the keys in play written back once they have settled.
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

// The score board as the settings file and the command line (which wins)
// name it, read without the platform. Problems in the file are told on
// standard error only when `tell` (UsePlayerSettings tells them otherwise).
BoardSettings PlayerBoard(const CommandLine& line, bool tell);
