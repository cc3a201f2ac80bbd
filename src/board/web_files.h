// The page's own files, served at /play/ from the folder --web names (the
// page's build, build-web/ or the installed copy): only what the page loads,
// each with its media type, an ETag and a Cache-Control that makes a browser
// ask again before using its copy, so a return visit costs a 304 instead of
// the game's code again.
#pragma once

#include <string>

#include "board/api.h"

// Answers GET or HEAD for `path` (the request's path, "/play" or below it;
// the query is the caller's). "/play" is sent on to "/play/" with `query`
// kept. Served: index.html, the scripts, the code and the title picture at
// the top of the folder, and the sounds in data/; everything else (build
// trees, dotfiles, other kinds of file, names needing decoding) is 404.
// `ifNoneMatch` is the request's If-None-Match, answered 304 when it names
// the file as it is.
Response ServeWebFile(const std::string& webDir, const std::string& path, const std::string& query,
                      const std::string& ifNoneMatch);
