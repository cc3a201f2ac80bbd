// Every tune source in assets/tunes/ (NAME.tune) becomes data/NAME.mid.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "assetgen/assetgen.h"
#include "assetgen/tune_midi.h"
#include "assetgen/tune_source.h"

namespace assetgen {

bool WriteTunes(const std::filesystem::path& assets, const std::filesystem::path& data,
                std::string& error) {
  const std::filesystem::path folder = assets / "tunes";
  std::error_code failure;
  std::vector<std::filesystem::path> sources;
  for (std::filesystem::directory_iterator entry(folder, failure), end; !failure && entry != end;
       entry.increment(failure)) {
    if (entry->path().extension() == ".tune") sources.push_back(entry->path());
  }
  if (failure) {
    error = "cannot read '" + folder.string() + "': " + failure.message();
    return false;
  }
  // Directory order differs between file systems; the output must not.
  std::sort(sources.begin(), sources.end());
  for (const std::filesystem::path& source : sources) {
    std::ifstream in(source, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
      error = "cannot read '" + source.string() + "'";
      return false;
    }
    Tune tune;
    if (!ParseTune(text, source.string(), tune, error)) return false;
    const std::filesystem::path target = data / source.filename().replace_extension(".mid");
    if (!WriteBytesFile(target, EncodeMidi(tune), error)) return false;
  }
  return true;
}

}  // namespace assetgen
