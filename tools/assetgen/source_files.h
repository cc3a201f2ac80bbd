// Finding and reading the text sources of one kind of asset.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace assetgen {

// The files of `folder` whose names end in `extension` (".pic"), in name
// order: directory order differs between file systems, and the output and
// the first error reported must not. False with a one-line `error` if the
// folder cannot be listed.
bool ListSources(const std::filesystem::path& folder, std::string_view extension,
                 std::vector<std::filesystem::path>& sources, std::string& error);

// A whole source file as text; false with a one-line `error` if unreadable.
bool ReadSourceText(const std::filesystem::path& path, std::string& text, std::string& error);

// Drops the white space and carriage return that editors leave at a line's
// end, so that pixel rows and glyph rows keep their exact widths.
void TrimLineEnd(std::string& line);

}  // namespace assetgen
