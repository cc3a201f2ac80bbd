# Which folder of src/ may include which: the layers of the game, checked on
# every test run so a wrong include fails here rather than in a review.
#
#   cmake -DSOURCE_DIR=<repository> -P tests/layering/check_layers.cmake
#
# A quoted include names its folder first ("state/game_state.h"); a backend's
# own headers and the page's count as folders of their own
# ("platform/sdl/...", "app/web/..."). Each folder may include only the folders
# on its line. A file in a folder with no line here, or an include naming no
# folder of src/ (the tools' or the tests' headers), fails too.
cmake_minimum_required(VERSION 3.25)

# The game, from the bottom up.
set(allowed_platform          platform)
set(allowed_state             platform state)
set(allowed_player            platform state player)
set(allowed_loot              platform state loot)
set(allowed_enemies           platform state enemies player loot)
set(allowed_storage           storage)
set(allowed_shell             platform state player enemies loot storage shell)
# Each backend sees the contract and its own files, never another backend's.
set(allowed_platform/sdl      platform platform/sdl)
set(allowed_platform/headless platform platform/headless)
set(allowed_platform/web      platform platform/web)
# Outside the rules: the player's settings know nothing of the game; replays
# see the state (and the kinds' table, to write and check a state's text) and
# the player's folders; nothing of the game includes either.
set(allowed_settings          settings storage platform)
set(allowed_replay            platform state enemies storage replay)
# Sending runs to a score board: the outbox beside the replays, and the
# thread and HTTP client that empty it; the desktop program alone uses it.
set(allowed_submit            storage replay submit)
# The one start-up and frame step every run of the game shares, whoever
# drives it: the entry points, the simulator and the board's re-play.
set(allowed_session           platform state shell storage replay session)
# The entry points on top: the desktop program, then the page over it; none
# of them names a backend.
set(allowed_app               platform state shell storage settings replay submit session app)
set(allowed_app/web           platform state shell replay storage session app app/web)
# The score board: a program of its own around the game's code that re-plays
# runs over the headless backend, as the simulator does.
set(allowed_board             platform platform/headless state shell storage replay session board)

# Headers of the system that belong to one backend alone.
set(backend_headers_platform/sdl "SDL[^/]*\\.h|fluidsynth\\.h|X11/")
set(backend_headers_platform/web "emscripten")

# The folder a path of src/ (a file, or a quoted include) belongs to.
function(layer_of path out)
  string(REGEX MATCH "^[^/]+" top "${path}")
  if(path MATCHES "^(platform/[^/]+|app/web)/")
    set(top ${CMAKE_MATCH_1})
  endif()
  set(${out} ${top} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src
     ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
list(SORT sources)
set(problems "")
foreach(source IN LISTS sources)
  layer_of(${source} folder)
  if(NOT source MATCHES "/" OR NOT DEFINED allowed_${folder})
    string(APPEND problems "  src/${source}: a folder with no rule in check_layers.cmake\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/src/${source} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "<([^>]+)>")
      set(header ${CMAKE_MATCH_1})
      foreach(backend IN ITEMS platform/sdl platform/web)
        if(header MATCHES "^(${backend_headers_${backend}})" AND NOT folder STREQUAL backend)
          string(APPEND problems "  src/${source}: ${line} (only src/${backend}/ sees it)\n")
        endif()
      endforeach()
      continue()
    endif()
    # The rules call the game's half of the platform (platform.h); what the
    # program around them sets up is program.h, out of their reach.
    if(line MATCHES "\"platform/program.h\"" AND folder MATCHES "^(state|player|loot|enemies|shell)$")
      string(APPEND problems "  src/${source}: ${line} (the game's rules see platform.h only)\n")
    endif()
    if(NOT line MATCHES "\"([^\"]+)\"")
      continue()
    endif()
    set(header ${CMAKE_MATCH_1})
    layer_of(${header} included)
    if(NOT header MATCHES "^[^/.]+/" OR NOT DEFINED allowed_${included})
      string(APPEND problems "  src/${source}: ${line} (names no folder of src/; src/ never includes tools/ or tests/)\n")
    elseif(NOT included IN_LIST allowed_${folder})
      string(APPEND problems "  src/${source}: ${line} (${folder}/ may include: ${allowed_${folder}})\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes that cross the layers:\n${problems}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files of src/ keep to their layers")
