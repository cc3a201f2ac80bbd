// Placeholder until the tunes writer exists; delete this file when it lands.
#include "assetgen/assetgen.h"

namespace assetgen {

bool WriteTunes(const std::filesystem::path&, const std::filesystem::path&, std::string&) {
  return true;
}

}  // namespace assetgen
