/*
 * Parses the command line against a single table of options. Each row pairs a name with a function
 * that stores the value in CommandLine and says whether it is acceptable, and the usage is printed
 * from the same table. ParseCommandLine checks every argument before choosing an outcome, in this
 * order: help, then version, then a refusal when more than one exclusive mode was asked for, then
 * that mode, else play. PrintUsage and PrintVersion only write text.
 */
#include "app/command_line.h"

#include <cstring>

#include "replay/join_code.h"
#include "settings/settings.h"

namespace {

// One row per option. `value` names the value an option takes ("N",
// "FILE"), or is null for a switch; `apply` records it and says whether the
// value was acceptable. `shown` is how the usage lists it, null for an option
// that shares the row above it.
struct Option {
  const char* name;
  const char* value;
  bool (*apply)(CommandLine& line, const char* value);
  const char* shown;
  const char* meaning;
};

bool ApplyScale(CommandLine& line, const char* value) {
  // Exactly one digit from 1 to 4: "2" is taken, while "0", "5" and "12" are refused.
  if (value[0] < '1' || value[0] > '4' || value[1] != '\0') return false;
  line.scale = value[0] - '0';
  return true;
}

// A row with no shown text must come right after the row whose usage line names it, because
// PrintUsage prints only the rows that have shown text.
constexpr Option kOptions[] = {
    {"--fullscreen", nullptr, [](CommandLine& line, const char*) {
       line.fullscreen = 1;
       return true;
     },
     "--fullscreen, --window", "start in full screen, or in a window"},
    {"--window", nullptr, [](CommandLine& line, const char*) {
       line.fullscreen = 0;
       return true;
     },
     nullptr, nullptr},
    {"--scale", "N", ApplyScale, "--scale N", "a window N times 640 x 480, N from 1 to 4"},
    {"--mute", nullptr, [](CommandLine& line, const char*) { return line.mute = true; }, "--mute",
     "start with the sound off"},
    {"--settings", "FILE",
     [](CommandLine& line, const char* value) {
       line.settingsFile = value;
       // An empty file name, as in --settings=, is refused as a bad value.
       return value[0] != '\0';
     },
     "--settings FILE", "read and save FILE instead of settings.toml"},
    {"--help", nullptr, [](CommandLine& line, const char*) { return line.help = true; },
     "--help, --version", "show this, or the version, and exit"},
    {"--version", nullptr, [](CommandLine& line, const char*) { return line.version = true; },
     nullptr, nullptr},
    {"--replay", "FILE",
     [](CommandLine& line, const char* value) {
       line.replay = value;
       return value[0] != '\0';
     },
     "--replay FILE|URL", "watch it: X pauses, Tab 4x; at the end Z plays"},
    {"--submit", "FILE",
     [](CommandLine& line, const char* value) {
       line.submit = value;
       return value[0] != '\0';
     },
     "--submit FILE, --board-top", "send a replay to the board, or show its top ten"},
    {"--board-top", nullptr, [](CommandLine& line, const char*) { return line.boardTop = true; }, nullptr,
     nullptr},
    {"--board", "URL",
     [](CommandLine& line, const char* value) {
       line.board = value;
       // The value is stored even when IsBoardUrl refuses it, but parsing then stops with kBad, so
       // no refused address is ever acted on.
       return IsBoardUrl(line.board);
     },
     "--board URL, --name NAME", "the board, your name on it (over [board])"},
    {"--name", "NAME",
     [](CommandLine& line, const char* value) {
       line.name = value;
       return value[0] != '\0';
     },
     nullptr, nullptr},
    {"--join-code", nullptr, [](CommandLine& line, const char*) { return line.joinCode = true; },
     "--join-code, --join CODE", "one player with the page: show a code, or use one"},
    {"--join", "CODE",
     [](CommandLine& line, const char* value) {
       line.join = value;
       JoinOffer offer;
       // The code is parsed here only to refuse a malformed one before anything runs; the parsed
       // offer is dropped, and JoinWithCode parses it again.
       return ParseJoinCode(line.join, offer);
     },
     nullptr, nullptr},
};

const Option* FindOption(const char* name, std::size_t length) {
  for (const Option& option : kOptions) {
    // Exact match only: the length test stops a prefix such as --sc, or a longer --scales, from
    // matching --scale.
    if (std::strlen(option.name) == length && std::strncmp(option.name, name, length) == 0) {
      return &option;
    }
  }
  return nullptr;
}

std::string Quoted(const char* text) { return std::string("'") + text + "'"; }

}  // namespace

CommandOutcome ParseCommandLine(int argc, const char* const* argv, CommandLine& line,
                                std::string& problem) {
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    // Anything not starting with '-', and a lone '-', is refused; no positional arguments are
    // taken.
    if (argument[0] != '-' || argument[1] == '\0') {
      problem = "corvanet: unexpected argument " + Quoted(argument) + " (see corvanet --help)";
      return CommandOutcome::kBad;
    }
    // "--name=value" as well as "--name value" for the options with a value.
    const char* equals = std::strchr(argument, '=');
    // For "--scale=2" the name is the 7 bytes before '=', and the value starts just after it.
    const std::size_t nameLength = equals != nullptr ? equals - argument : std::strlen(argument);
    const Option* option = FindOption(argument, nameLength);
    if (option == nullptr) {
      problem = "corvanet: unknown option " + Quoted(argument) + " (see corvanet --help)";
      return CommandOutcome::kBad;
    }
    const char* value = nullptr;
    if (option->value == nullptr) {
      if (equals != nullptr) {
        problem = std::string("corvanet: ") + option->name + " takes no value, got " + Quoted(argument);
        return CommandOutcome::kBad;
      }
    } else if (equals != nullptr) {
      value = equals + 1;
    } else if (i + 1 < argc) {
      // The next argument is taken as the value whatever it looks like, so "--name --mute" sets
      // the name to "--mute".
      value = argv[++i];
    } else {
      problem = std::string("corvanet: ") + option->name + " needs a value " + option->value;
      return CommandOutcome::kBad;
    }
    // Values are applied in order, so a repeated option keeps its last value; switches get a null
    // value and ignore it.
    if (!option->apply(line, value)) {
      problem = std::string("corvanet: ") + option->name + ": bad value " + Quoted(value);
      return CommandOutcome::kBad;
    }
  }
  // Help and version are answered before the modes are counted, so "--help --submit a --replay b"
  // still prints the usage.
  if (line.help) return CommandOutcome::kHelp;
  if (line.version) return CommandOutcome::kVersion;
  // Each of these modes needs the whole run to itself, so asking for any two of them, in any
  // order, is refused.
  if (static_cast<int>(!line.submit.empty()) + static_cast<int>(line.boardTop) + static_cast<int>(!line.replay.empty()) +
          static_cast<int>(line.joinCode) + static_cast<int>(!line.join.empty()) > 1) {
    problem = "corvanet: --submit, --board-top, --replay, --join-code and --join each want the program to itself";
    return CommandOutcome::kBad;
  }
  // After the count at most one of these is set, so the order of the checks among them changes
  // nothing.
  if (!line.submit.empty()) return CommandOutcome::kSubmit;
  if (line.boardTop) return CommandOutcome::kBoardTop;
  if (line.joinCode) return CommandOutcome::kJoinCode;
  if (!line.join.empty()) return CommandOutcome::kJoin;
  return CommandOutcome::kPlay;
}

void PrintUsage(std::FILE* out) {
  std::fputs(
      "Usage: corvanet [OPTION]...\n"
      "An arcade shooter: steer the angel, charge your shots, collect the coins.\n"
      "Keys:\n"
      "  arrow keys, keypad 2 4 6 8  fly\n"
      "  Z                           start; hold to charge, release to shoot\n"
      "  Z with an arrow held        start at rank 1000 to 4000: Left, Up, Right, Down\n"
      "  X                           pause and resume; Q while paused gives up\n"
      "  M; - and =; [ and ]         sound off and on; effects, music down and up\n"
      "  Escape; Alt+Enter, F11      quit; full screen on and off\n"
      "Options:\n",
      out);
  for (const Option& option : kOptions) {
    // Rows with null shown share the line of the row above; padding the names to 26 columns keeps
    // the meanings in one column.
    if (option.shown != nullptr) std::fprintf(out, "  %-26s  %s\n", option.shown, option.meaning);
  }
  std::fputs(
      "Files:\n"
      "  ./data/                     the game's data, record and replays/, when here\n"
      "  share/games/corvanet/data/  otherwise the data installed with the program,\n"
      "  $XDG_DATA_HOME/corvanet/    and record, replays/ (~/.local/share/corvanet/)\n"
      "  $XDG_CONFIG_HOME/corvanet/  settings.toml: keys, sound (~/.config/corvanet/)\n",
      out);
}

// The version text comes from the CORVANET_VERSION macro.
void PrintVersion(std::FILE* out) { std::fprintf(out, "Corvanet %s\n", CORVANET_VERSION); }
