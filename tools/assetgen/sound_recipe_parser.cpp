// The reader of sound recipes; the format is described in sound_recipe.h.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <span>
#include <sstream>

#include "assetgen/sound_math.h"
#include "assetgen/sound_recipe.h"

namespace assetgen::sound {
namespace {

using Words = std::span<const std::string_view>;

// Times written as 0.1 + 0.2 and 0.3 differ in the last bit; they still meet.
constexpr double kTimeSlack = 1e-9;
// The longest sound a recipe may give, in seconds; every layer's start and length are in turn
// capped by the recipe's own length.
constexpr double kLongestSound = 5.0;
// More breakpoints than this in one curve would only be a slip of the pen.
constexpr std::size_t kMostBreakpoints = 64;

// Carriage returns count as spaces, so a file saved with CRLF line endings leaves no stray '\r' on
// the last word of a line.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Returns views into line, valid only while the text given to ParseRecipe is; an empty or
// all-space line gives no words.
std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsSpace(line[at])) ++at;
    const std::size_t begin = at;
    while (at < line.size() && !IsSpace(line[at])) ++at;
    if (at > begin) words.push_back(line.substr(begin, at - begin));
  }
  return words;
}

// Only a word that from_chars reads whole as a finite double passes: '1.5x' stops early, and 'inf'
// or 'nan' parse but fail isfinite.
bool ParseNumber(std::string_view word, double& value) {
  const char* end = word.data() + word.size();
  const auto [stop, problem] = std::from_chars(word.data(), end, value);
  return problem == std::errc() && stop == end && std::isfinite(value);
}

// A note name: a letter A..G, an optional sharp (#) or flat (b), an octave
// -1..9; equal temperament with A4 at 440 Hz.
bool ParseNote(std::string_view word, double& hertz) {
  // Indexed by letter minus 'A'.
  static constexpr int kSemitoneAboveC[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (word.empty() || word[0] < 'A' || word[0] > 'G') return false;
  int semitone = kSemitoneAboveC[word[0] - 'A'];
  std::size_t at = 1;
  if (at < word.size() && (word[at] == '#' || word[at] == 'b')) {
    semitone += word[at] == '#' ? 1 : -1;
    ++at;
  }
  int octave = 0;
  const char* end = word.data() + word.size();
  const auto [stop, problem] = std::from_chars(word.data() + at, end, octave);
  if (problem != std::errc() || stop != end || octave < -1 || octave > 9) return false;
  // MIDI numbering puts C-1 at 0 and A4 at 69, so A4 gives 440 Hz, C5 gives note 72 and 440 *
  // 2^(3/12), about 523.25 Hz, and Bb6 gives 7*12 + 10 = 94.
  const int midiNote = (octave + 1) * 12 + semitone;
  hertz = 440.0 * Exp2((midiNote - 69) / 12.0);
  return true;
}

std::string Quoted(std::string_view word) { return "'" + std::string(word) + "'"; }

// The stream's default six significant digits apply, so a message may show 0.1234567 as 0.123457.
std::string Shown(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

class RecipeParser;

// One row per keyword: Statement checks the word count, the section and the slot against the row
// before it calls read.
struct Rule {
  std::string_view keyword;
  bool inLayer;              // false: describes the whole sound, before any layer
  std::string_view slot;     // statements sharing a slot exclude each other
  std::size_t fewest, most;  // how many words may follow the keyword
  std::string_view usage;
  bool (RecipeParser::*read)(Words);
};

// Kept for one file: Statement runs for each non-empty line in order, then Finish once. The Read
// methods write straight into the caller's Recipe and report through Fail, which sets the message
// and returns false.
class RecipeParser {
 public:
  RecipeParser(std::string_view fileName, Recipe& recipe, std::string& error)
      : fileName_(fileName), recipe_(recipe), error_(error) {}

  bool Statement(int line, Words words);
  bool Finish(int lastLine);

  bool ReadLength(Words args);
  bool ReadPeak(Words args);
  bool ReadFade(Words args);
  bool ReadLayer(Words args);
  bool ReadWave(Words args);
  bool ReadPitch(Words args) {
    return ReadCurve(args, "pitch", 10.0, 20000.0, true, OpenLayer().pitch);
  }
  bool ReadVolume(Words args) {
    return ReadCurve(args, "volume", 0.0, 1.0, false, OpenLayer().volume);
  }
  bool ReadAdsr(Words args);
  bool ReadGain(Words args);
  bool ReadVibrato(Words args);
  bool ReadLowpass(Words args) {
    return ReadCurve(args, "lowpass", 20.0, 20000.0, false, OpenLayer().lowpass);
  }
  bool ReadHighpass(Words args) {
    return ReadCurve(args, "highpass", 20.0, 20000.0, false, OpenLayer().highpass);
  }
  bool ReadSeed(Words args);

 private:
  bool Fail(const std::string& what) { return FailAt(line_, what); }
  bool FailAt(int line, const std::string& what) {
    error_ = std::string(fileName_) + ":" + std::to_string(line) + ": " + what;
    return false;
  }
  // In-layer Read methods run only after Statement has seen an open layer, so the list is never
  // empty here.
  Layer& OpenLayer() { return recipe_.layers.back(); }
  bool Number(std::string_view word, std::string_view what, double lowest, double highest,
              double& value);
  bool ReadCurve(Words args, std::string_view what, double lowest, double highest, bool notes,
                 Curve& curve);
  bool CloseSound();
  bool CloseLayer();

  std::string_view fileName_;
  Recipe& recipe_;
  std::string& error_;
  int line_ = 0;
  bool haveLength_ = false;
  bool havePeak_ = false;
  int layerLine_ = 0;  // 0 while no layer is open
  // Needed because layer.seed alone cannot tell: ReadLayer already puts a default there.
  bool seedGiven_ = false;
  // Cleared by ReadLayer, so each layer may give each statement once; keys and values view the
  // literals of kRules.
  std::map<std::string_view, std::string_view> seen_;  // slot -> keyword, in the open section
};

// 'volume' and 'adsr' share the slot 'level', as both fill Layer::volume; 'layer' is the one
// whole-sound row also let through inside a layer.
const Rule kRules[] = {
    {"length", false, "length", 1, 1, "length SECONDS", &RecipeParser::ReadLength},
    {"peak", false, "peak", 1, 1, "peak DBFS", &RecipeParser::ReadPeak},
    {"fade", false, "fade", 2, 2, "fade IN OUT", &RecipeParser::ReadFade},
    {"layer", false, "layer", 2, 2, "layer START LENGTH", &RecipeParser::ReadLayer},
    {"wave", true, "wave", 1, 2, "wave sine|triangle|saw|square [DUTY]|noise",
     &RecipeParser::ReadWave},
    {"pitch", true, "pitch", 1, kMostBreakpoints, "pitch HZ or pitch TIME:HZ ...",
     &RecipeParser::ReadPitch},
    {"volume", true, "level", 1, kMostBreakpoints, "volume LEVEL or volume TIME:LEVEL ...",
     &RecipeParser::ReadVolume},
    {"adsr", true, "level", 4, 4, "adsr ATTACK DECAY SUSTAIN RELEASE", &RecipeParser::ReadAdsr},
    {"gain", true, "gain", 1, 1, "gain DB", &RecipeParser::ReadGain},
    {"vibrato", true, "vibrato", 2, 3, "vibrato RATE DEPTH [DELAY]", &RecipeParser::ReadVibrato},
    {"lowpass", true, "lowpass", 1, kMostBreakpoints, "lowpass HZ or lowpass TIME:HZ ...",
     &RecipeParser::ReadLowpass},
    {"highpass", true, "highpass", 1, kMostBreakpoints, "highpass HZ or highpass TIME:HZ ...",
     &RecipeParser::ReadHighpass},
    {"seed", true, "seed", 1, 1, "seed NUMBER", &RecipeParser::ReadSeed},
};

bool RecipeParser::Statement(int line, Words words) {
  line_ = line;
  const Rule* rule = nullptr;
  for (const Rule& candidate : kRules) {
    if (candidate.keyword == words[0]) rule = &candidate;
  }
  if (rule == nullptr) return Fail("unknown statement " + Quoted(words[0]));
  const Words args = words.subspan(1);
  // The count is checked first, so a misplaced or repeated line with the wrong count reports its
  // usage.
  if (args.size() < rule->fewest || args.size() > rule->most) {
    return Fail("expected " + Quoted(rule->usage));
  }
  const bool inLayer = layerLine_ != 0;
  if (rule->inLayer && !inLayer) return Fail(Quoted(rule->keyword) + " before the first 'layer'");
  if (!rule->inLayer && inLayer && rule->keyword != "layer") {
    return Fail(Quoted(rule->keyword) + " belongs before the first 'layer'");
  }
  // The same keyword twice reports "second 'gain'"; two keywords of one slot name both, as in
  // "'adsr' and 'volume' both given".
  const auto earlier = seen_.find(rule->slot);
  if (earlier != seen_.end()) {
    if (earlier->second == rule->keyword) return Fail("second " + Quoted(rule->keyword));
    return Fail(Quoted(rule->keyword) + " and " + Quoted(earlier->second) + " both given");
  }
  // A failing read ends the parse, so marking before it is harmless; 'layer' is not marked because
  // ReadLayer clears the map for the new section.
  if (rule->keyword != "layer") seen_[rule->slot] = rule->keyword;
  return (this->*rule->read)(args);
}

bool RecipeParser::Number(std::string_view word, std::string_view what, double lowest,
                          double highest, double& value) {
  if (!ParseNumber(word, value)) return Fail(Quoted(word) + " is not a number");
  if (value < lowest || value > highest) {
    return Fail(std::string(what) + " " + Shown(value) + " is outside " + Shown(lowest) + ".." +
                Shown(highest));
  }
  return true;
}

bool RecipeParser::ReadCurve(Words args, std::string_view what, double lowest, double highest,
                             bool notes, Curve& curve) {
  // For pitch a note name is tried first; '440' is no note and falls through to Number, which also
  // words the error for a bad name such as 'H4'.
  const auto value = [&](std::string_view word, double& result) {
    if (notes && ParseNote(word, result)) {
      if (result >= lowest && result <= highest) return true;
      return Fail(std::string(what) + " " + Quoted(word) + " is outside " + Shown(lowest) + ".." +
                  Shown(highest));
    }
    return Number(word, what, lowest, highest, result);
  };
  // Only one word without a colon is a constant; a single '0.2:5' is a one-point curve, held at 5
  // throughout.
  if (args.size() == 1 && args[0].find(':') == std::string_view::npos) {
    double held = 0.0;
    if (!value(args[0], held)) return false;
    curve = {{0.0, held}};
    return true;
  }
  for (const std::string_view word : args) {
    const std::size_t colon = word.find(':');
    if (colon == std::string_view::npos) return Fail(Quoted(word) + " is not TIME:VALUE");
    Breakpoint point{};
    // Times may pass the layer's length by kTimeSlack, so a last breakpoint at the layer's end
    // passes even if the two differ in their last bit.
    if (!Number(word.substr(0, colon), "breakpoint time", 0.0, OpenLayer().length + kTimeSlack,
                point.time) ||
        !value(word.substr(colon + 1), point.value)) {
      return false;
    }
    // Equal times make a step, as '0.1:1 0.1:0' drops from 1 to 0 at 0.1 s; only a strictly
    // earlier time fails.
    if (!curve.empty() && point.time < curve.back().time) {
      return Fail("breakpoint " + Quoted(word) + " goes back in time");
    }
    curve.push_back(point);
  }
  return true;
}

bool RecipeParser::ReadLength(Words args) {
  haveLength_ = true;
  return Number(args[0], "length", 0.001, kLongestSound, recipe_.length);
}

bool RecipeParser::ReadPeak(Words args) {
  havePeak_ = true;
  return Number(args[0], "peak", -3.0, -1.0, recipe_.peakDb);
}

bool RecipeParser::ReadFade(Words args) {
  return Number(args[0], "fade-in", 0.001, 0.1, recipe_.fadeIn) &&
         Number(args[1], "fade-out", 0.001, 0.1, recipe_.fadeOut);
}

// Runs once, when the first 'layer' or the end of the file closes the sound section; with the
// default fades a length under 0.01 s fails.
bool RecipeParser::CloseSound() {
  if (!haveLength_) return Fail("no 'length' before the first layer");
  if (!havePeak_) return Fail("no 'peak' before the first layer");
  if (recipe_.fadeIn + recipe_.fadeOut > recipe_.length) return Fail("the fades outlast the sound");
  return true;
}

// Must run before ReadLayer clears seen_, since the 'wave' test reads it; errors point at the
// layer's own line, and a noise layer may omit pitch.
bool RecipeParser::CloseLayer() {
  const Layer& layer = OpenLayer();
  if (seen_.count("wave") == 0) return FailAt(layerLine_, "layer has no 'wave'");
  if (layer.wave != Wave::kNoise && layer.pitch.empty())
    return FailAt(layerLine_, "layer has no 'pitch'");
  if (layer.wave != Wave::kNoise && seedGiven_)
    return FailAt(layerLine_, "'seed' on a layer that is not noise");
  return true;
}

bool RecipeParser::ReadLayer(Words args) {
  // The first 'layer' closes the sound section, each later one the previous layer, so
  // recipe_.length is checked before layers use it.
  if (layerLine_ == 0 ? !CloseSound() : !CloseLayer()) return false;
  Layer layer;
  if (!Number(args[0], "layer start", 0.0, recipe_.length, layer.start) ||
      !Number(args[1], "layer length", 0.001, recipe_.length, layer.length)) {
    return false;
  }
  // A 0.5 s sound with 'layer 0.3 0.25' ends at 0.55 and fails here, though start and length each
  // pass alone.
  if (layer.start + layer.length > recipe_.length + kTimeSlack) {
    return Fail("layer ends at " + Shown(layer.start + layer.length) + ", after the sound's end " +
                Shown(recipe_.length));
  }
  // A different start for every layer's noise unless the recipe picks one.
  layer.seed = static_cast<std::uint32_t>(recipe_.layers.size() + 1);
  recipe_.layers.push_back(layer);
  layerLine_ = line_;
  seedGiven_ = false;
  seen_.clear();
  return true;
}

bool RecipeParser::ReadWave(Words args) {
  struct Name {
    std::string_view word;
    Wave wave;
  };
  static constexpr Name kWaves[] = {{"sine", Wave::kSine},
                                    {"triangle", Wave::kTriangle},
                                    {"saw", Wave::kSaw},
                                    {"square", Wave::kSquare},
                                    {"noise", Wave::kNoise}};
  const Name* found = nullptr;
  for (const Name& name : kWaves) {
    if (name.word == args[0]) found = &name;
  }
  if (found == nullptr) return Fail("unknown wave " + Quoted(args[0]));
  OpenLayer().wave = found->wave;
  // The wave is stored first; 'noise 0.3' fails, and a square without a duty keeps 0.5.
  if (args.size() == 2) {
    if (found->wave != Wave::kSquare) return Fail("only a square wave takes a duty");
    return Number(args[1], "duty", 0.05, 0.95, OpenLayer().duty);
  }
  return true;
}

bool RecipeParser::ReadAdsr(Words args) {
  double attack = 0.0, decay = 0.0, sustain = 0.0, release = 0.0;
  const double length = OpenLayer().length;
  if (!Number(args[0], "attack", 0.0, length, attack) ||
      !Number(args[1], "decay", 0.0, length, decay) ||
      !Number(args[2], "sustain", 0.0, 1.0, sustain) ||
      !Number(args[3], "release", 0.0, length, release)) {
    return false;
  }
  if (attack + decay + release > length + kTimeSlack) {
    return Fail("attack, decay and release outlast the layer");
  }
  // With attack 0.005, decay 0.05, sustain 0.6, release 0.2 on a 0.4 s layer the points are 0:0
  // 0.005:1 0.055:0.6 0.2:0.6 0.4:0; max keeps times rising when the three fill the layer within
  // the slack.
  const double releaseFrom = std::max(attack + decay, length - release);
  OpenLayer().volume = {
      {0.0, 0.0}, {attack, 1.0}, {attack + decay, sustain}, {releaseFrom, sustain}, {length, 0.0}};
  return true;
}

bool RecipeParser::ReadGain(Words args) {
  return Number(args[0], "gain", -60.0, 12.0, OpenLayer().gainDb);
}

bool RecipeParser::ReadVibrato(Words args) {
  Layer& layer = OpenLayer();
  return Number(args[0], "vibrato rate", 0.1, 50.0, layer.vibratoRate) &&
         Number(args[1], "vibrato depth", 0.0, 12.0, layer.vibratoDepth) &&
         (args.size() < 3 ||
          Number(args[2], "vibrato delay", 0.0, layer.length, layer.vibratoDelay));
}

bool RecipeParser::ReadSeed(Words args) {
  const std::string_view word = args[0];
  const char* end = word.data() + word.size();
  std::uint32_t seed = 0;
  // from_chars into uint32_t rejects a sign, a fraction and anything above 4294967295.
  const auto [stop, problem] = std::from_chars(word.data(), end, seed);
  if (problem != std::errc() || stop != end)
    return Fail(Quoted(word) + " is not a seed (0..4294967295)");
  OpenLayer().seed = seed;
  seedGiven_ = true;
  return true;
}

bool RecipeParser::Finish(int lastLine) {
  line_ = lastLine;
  // Without any layer, a missing length or peak or too-long fades is reported ahead of 'no layer'.
  if (layerLine_ == 0) {
    if (!CloseSound()) return false;
    return Fail("no layer");
  }
  return CloseLayer();
}

}  // namespace

// Resets recipe, then stops at the first failing statement, leaving recipe partly filled; skipped
// blank and comment lines are still counted, so messages carry the file's line numbers.
bool ParseRecipe(std::string_view text, std::string_view fileName, Recipe& recipe,
                 std::string& error) {
  recipe = Recipe{};
  RecipeParser parser(fileName, recipe, error);
  int line = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(at, end - at);
    at = end + 1;
    ++line;
    content = content.substr(0, content.find('#'));
    const std::vector<std::string_view> words = SplitWords(content);
    if (!words.empty() && !parser.Statement(line, words)) return false;
  }
  return parser.Finish(line == 0 ? 1 : line);
}

}  // namespace assetgen::sound
