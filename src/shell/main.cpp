// The program: read the command line, choose where the data and the record
// are, open the window, load everything, run frames until Escape or the
// window's close button, and close down.
#include <cstdio>
#include <ctime>
#include <string>

#include "app/command_line.h"
#include "app/player_settings.h"
#include "platform/platform.h"
#include "shell/run_frame.h"
#include "storage/data_folder.h"
#include "storage/record_file.h"
#include "storage/user_folders.h"

namespace {
// Too large for the stack; the program's one state record and asset table.
GameState state;
AssetTable assets;

// Started beside a data/ folder (a clone, ./play.sh, the tests) the game
// reads it and keeps its record there, as it always has. Started anywhere
// else it is an installed game: the data installed with the program, and the
// record in the player's own data folder, never in the folder they happened
// to start it from.
void ChooseFolders() {
  if (WorkingFolderHasData()) return;
  char folder[kFolderPathMax];
  if (InstalledDataFolder(CORVANET_DATA_FROM_PROGRAM, folder, sizeof folder)) SetDataFolder(folder);
  if (!UserFolderPath(UserFolder::kData, folder, sizeof folder) || !SetRecordFolder(folder)) {
    SetRecordFolder(nullptr);
  }
}
}  // namespace

int main(int argc, char** argv) {
  CommandLine line;
  std::string problem;
  switch (ParseCommandLine(argc, argv, line, problem)) {
    case CommandOutcome::kHelp: PrintUsage(stdout); return 0;
    case CommandOutcome::kVersion: PrintVersion(stdout); return 0;
    case CommandOutcome::kBad: std::fprintf(stderr, "%s\n", problem.c_str()); return 2;
    case CommandOutcome::kPlay: break;
  }
  ChooseFolders();

  SetWindowedMode(true);
  SetWindowCaption(kWindowCaption);
  UsePlayerSettings(line);
  if (InitPlatform() == -1) return -1;

  // The only place the game reads the clock: runs started in different
  // seconds play differently.
  StartUp(state, assets, static_cast<std::uint32_t>(std::time(nullptr)));

  if (PumpMessages() == 0) {
    while (RunFrame(state, assets)) {
      KeepPlayerSettings();
    }
  }
  SavePlayerSettings();
  ShutdownPlatform();
  return 0;
}
