#include "assetgen/picture_folder.h"

#include <algorithm>

#include "assetgen/assetgen.h"
#include "assetgen/picture_bmp.h"
#include "assetgen/picture_source.h"

namespace assetgen {

namespace fs = std::filesystem;

bool ReadPictureFolder(const fs::path& assets, std::vector<NamedPicture>& pictures, std::string& error) {
  const fs::path folder = assets / "pictures";
  std::error_code failure;
  std::vector<fs::path> sources;
  for (fs::directory_iterator entry(folder, failure), end; !failure && entry != end; entry.increment(failure)) {
    if (entry->path().extension() == ".pic") sources.push_back(entry->path());
  }
  if (failure) {
    error = "cannot list '" + folder.string() + "': " + failure.message();
    return false;
  }
  // Directory order differs between machines; the output must not.
  std::sort(sources.begin(), sources.end());
  pictures.clear();
  for (const fs::path& source : sources) {
    NamedPicture named{source.stem().string(), {}};
    if (!ReadPictureSource(source, named.picture, error)) return false;
    pictures.push_back(std::move(named));
  }
  return true;
}

bool WritePictures(const fs::path& assets, const fs::path& data, std::string& error) {
  std::vector<NamedPicture> pictures;
  if (!ReadPictureFolder(assets, pictures, error)) return false;
  for (const NamedPicture& named : pictures) {
    if (!WriteBytesFile(data / (named.name + ".bmp"), EncodeBmp(named.picture.image), error)) return false;
  }
  return true;
}

}  // namespace assetgen
