/*
 * Reads every .pic source that ListSources finds into named pictures, then writes each one as a
 * BMP named after its source.
 */
#include "assetgen/picture_folder.h"

#include "assetgen/assetgen.h"
#include "assetgen/picture_bmp.h"
#include "assetgen/picture_source.h"
#include "assetgen/source_files.h"

namespace assetgen {

namespace fs = std::filesystem;

bool ReadPictureFolder(const fs::path& assets, std::vector<NamedPicture>& pictures, std::string& error) {
  std::vector<fs::path> sources;
  if (!ListSources(assets / "pictures", ".pic", sources, error)) return false;
  pictures.clear();
  for (const fs::path& source : sources) {
    NamedPicture named{source.stem().string(), {}};
    // The first bad source stops the read, leaving `pictures` only partly filled.
    if (!ReadPictureSource(source, named.picture, error)) return false;
    pictures.push_back(std::move(named));
  }
  return true;
}

bool WritePictures(const fs::path& assets, const fs::path& data, std::string& error) {
  std::vector<NamedPicture> pictures;
  // Every source is read before any file is written, so a bad source leaves data/ untouched.
  if (!ReadPictureFolder(assets, pictures, error)) return false;
  for (const NamedPicture& named : pictures) {
    // A failed write stops the run with the earlier BMPs already replaced.
    if (!WriteBytesFile(data / (named.name + ".bmp"), EncodeBmp(named.picture.image), error)) return false;
  }
  return true;
}

}  // namespace assetgen
