// Placeholder until the pictures writer exists; delete this file when it lands.
#include "assetgen/assetgen.h"

namespace assetgen {

bool WritePictures(const std::filesystem::path&, const std::filesystem::path&, std::string&) {
  return true;
}

}  // namespace assetgen

namespace assetgen {
bool WriteContactSheet(const std::filesystem::path&, const std::filesystem::path&, std::string&) {
  return true;
}
}  // namespace assetgen
