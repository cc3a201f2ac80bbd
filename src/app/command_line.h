// The program's command line: what the player asked for, or the one line that
// says what was wrong with it.
#pragma once

#include <cstdio>
#include <string>

// Everything the command line can ask for. New options add a field here and
// a row to the table in command_line.cpp.
struct CommandLine {
  bool help = false;
  bool version = false;
  std::string replay;  // a replay (a file, or a board's address of one) to watch instead of playing
  std::string submit;  // a replay to send to the board instead of playing
  bool boardTop = false;  // print the board's top ten instead of playing
  std::string board;   // the board for this run, over the settings' [board] url
  std::string name;    // the player's name on the board, over the settings'
  bool joinCode = false;  // print this key's code for another key to join it
  std::string join;       // another key's code: join this key to its player on the board
  // These win over the settings file for this run and are never saved.
  int fullscreen = -1;  // -1: as the settings say; 0: a window; 1: full screen
  int scale = 0;        // 0: as the settings say; else 1..4
  bool mute = false;
  std::string settingsFile;  // empty: the player's own settings.toml
};

enum class CommandOutcome {
  kPlay,     // open the window and play
  kHelp,     // print the usage and end with 0
  kVersion,  // print the version and end with 0
  kSubmit,   // send `submit` to the board, no window
  kBoardTop, // print the board's top ten, no window
  kJoinCode, // print this key's join code, no window
  kJoin,     // join this key to the player of the code in `join`, no window
  kBad,      // print `problem` on standard error and end with 2, no window
};

// Reads argv[1..argc). Every argument is checked before anything is acted
// on, so "--version --bogus" is refused rather than half obeyed; --help wins
// over --version. On kBad, `problem` is one line naming the argument.
CommandOutcome ParseCommandLine(int argc, const char* const* argv, CommandLine& line,
                                std::string& problem);

// The usage, keys and files: one screen.
void PrintUsage(std::FILE* out);

// "Corvanet 1.03".
void PrintVersion(std::FILE* out);
