// WriteSounds: every recipe of assets/sounds/ synthesised into data/.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "assetgen/assetgen.h"
#include "assetgen/sound_recipe.h"
#include "assetgen/sound_synth.h"
#include "assetgen/sound_wav.h"

namespace assetgen {

bool WriteSounds(const std::filesystem::path& assets, const std::filesystem::path& data,
                 std::string& error) {
  const std::filesystem::path folder = assets / "sounds";
  std::vector<std::filesystem::path> recipes;
  std::error_code problem;
  for (std::filesystem::directory_iterator entry(folder, problem), end; !problem && entry != end;
       entry.increment(problem)) {
    if (entry->path().extension() == ".sound") recipes.push_back(entry->path());
  }
  if (problem) {
    error = "cannot list '" + folder.string() + "': " + problem.message();
    return false;
  }
  // Directory order differs between file systems; a fixed order keeps the
  // first error reported the same everywhere.
  std::sort(recipes.begin(), recipes.end());

  for (const std::filesystem::path& path : recipes) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in) {
      error = "cannot read '" + path.string() + "'";
      return false;
    }
    sound::Recipe recipe;
    if (!sound::ParseRecipe(text, path.string(), recipe, error)) return false;
    const Bytes wav = sound::EncodeWav(sound::Synthesise(recipe), sound::kRate);
    std::filesystem::path target = data / path.filename();
    target.replace_extension(".wav");
    if (!WriteBytesFile(target, wav, error)) return false;
  }
  return true;
}

}  // namespace assetgen
