# Which folder of src/ may include which: the layers of the game, checked on
# every test run so a wrong include fails here rather than in a review.
#
#   cmake -DSOURCE_DIR=<repository> -P tests/layering/check_layers.cmake
#
# A quoted include names its folder first ("state/game_state.h"). Each
# folder below may include only the folders on its line; shell/, the top,
# may include anything. Beneath everything, platform/ includes nothing of the
# game, and only src/platform/ sees SDL.
cmake_minimum_required(VERSION 3.25)

set(allowed_state    platform state)
set(allowed_player   platform state player)
set(allowed_loot     platform state loot)
set(allowed_enemies  platform state enemies player loot)
set(allowed_storage  storage)
# Replays are outside the rules: they see the state (and the kinds' table, to
# write and check a state's text), the player's folders and nothing of the
# game's rules; nothing of the game includes them: only the program
# (main.cpp), the page and the simulator do.
set(allowed_replay   platform state enemies storage replay)
set(allowed_settings settings storage platform)
set(allowed_platform platform)

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src
     ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(problems "")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" folder ${source})
  file(STRINGS ${SOURCE_DIR}/src/${source} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "<SDL" AND NOT folder STREQUAL "platform")
      string(APPEND problems "  src/${source}: ${line} (only src/platform/ sees SDL)\n")
    endif()
    if(NOT line MATCHES "\"([^/\"]+)/[^\"]*\"")
      continue()
    endif()
    set(included ${CMAKE_MATCH_1})
    if(included STREQUAL "replay" AND NOT folder MATCHES "^(replay|web)$" AND NOT source STREQUAL "shell/main.cpp")
      string(APPEND problems "  src/${source}: ${line} (replays are outside the rules)\n")
    endif()
    # The rules call the game's half of the platform (platform.h); what the
    # program around them sets up is program.h, out of their reach.
    if(line MATCHES "\"platform/program.h\"" AND folder MATCHES "^(state|player|loot|enemies|shell)$"
       AND NOT source STREQUAL "shell/main.cpp")
      string(APPEND problems "  src/${source}: ${line} (the game's rules see platform.h only)\n")
    endif()
    if(NOT DEFINED allowed_${folder})
      continue()
    endif()
    if(NOT included IN_LIST allowed_${folder})
      string(APPEND problems "  src/${source}: ${line} (${folder}/ may include: ${allowed_${folder}})\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes that cross the layers:\n${problems}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files of src/ keep to their layers")
