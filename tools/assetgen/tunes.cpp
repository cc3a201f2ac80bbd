// Every tune source in assets/tunes/ (NAME.tune) becomes data/NAME.mid.
#include <string>
#include <vector>

#include "assetgen/assetgen.h"
#include "assetgen/source_files.h"
#include "assetgen/tune_midi.h"
#include "assetgen/tune_source.h"

namespace assetgen {

bool WriteTunes(const std::filesystem::path& assets, const std::filesystem::path& data,
                std::string& error) {
  std::vector<std::filesystem::path> sources;
  if (!ListSources(assets / "tunes", ".tune", sources, error)) return false;
  for (const std::filesystem::path& source : sources) {
    std::string text;
    if (!ReadSourceText(source, text, error)) return false;
    Tune tune;
    if (!ParseTune(text, source.string(), tune, error)) return false;
    const std::filesystem::path target = data / source.filename().replace_extension(".mid");
    if (!WriteBytesFile(target, EncodeMidi(tune), error)) return false;
  }
  return true;
}

}  // namespace assetgen
