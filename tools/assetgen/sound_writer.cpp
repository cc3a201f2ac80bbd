// WriteSounds: every recipe of assets/sounds/ synthesised into data/.
#include <string>
#include <vector>

#include "assetgen/assetgen.h"
#include "assetgen/source_files.h"
#include "assetgen/sound_recipe.h"
#include "assetgen/sound_synth.h"
#include "assetgen/sound_wav.h"

namespace assetgen {

// Reads, parses, synthesises and writes each listed recipe in turn, stopping at the first step
// that fails with error as that step set it; WAV files written before it are left in data/.
bool WriteSounds(const std::filesystem::path& assets, const std::filesystem::path& data,
                 std::string& error) {
  std::vector<std::filesystem::path> recipes;
  if (!ListSources(assets / "sounds", ".sound", recipes, error)) return false;
  for (const std::filesystem::path& path : recipes) {
    std::string text;
    if (!ReadSourceText(path, text, error)) return false;
    sound::Recipe recipe;
    if (!sound::ParseRecipe(text, path.string(), recipe, error)) return false;
    const Bytes wav = sound::EncodeWav(sound::Synthesise(recipe), sound::kRate);
    // The output keeps the recipe's file name with only the extension swapped, so NAME.sound
    // becomes data/NAME.wav.
    std::filesystem::path target = data / path.filename();
    target.replace_extension(".wav");
    if (!WriteBytesFile(target, wav, error)) return false;
  }
  return true;
}

}  // namespace assetgen
