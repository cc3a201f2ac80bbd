// Placeholder until the sounds writer exists; delete this file when it lands.
#include "assetgen/assetgen.h"

namespace assetgen {

bool WriteSounds(const std::filesystem::path&, const std::filesystem::path&, std::string&) {
  return true;
}

}  // namespace assetgen
