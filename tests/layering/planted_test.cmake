# The layering check must bite: a small tree that keeps to the layers passes,
# and each wrong include planted into a copy of it fails, naming that file.
#
#   cmake -DCHECKER=<check_layers.cmake> -DWORK_DIR=<scratch folder> -P planted_test.cmake
cmake_minimum_required(VERSION 3.25)

# The tree that keeps to the layers: one file in each kind of folder.
set(clean_files
  "platform/platform.h|#include <cstdint>"
  "platform/sdl/window.cpp|#include <SDL.h>\n#include \"platform/platform.h\"\n#include \"platform/sdl/sdl_internal.h\""
  "platform/web/window.cpp|#include <emscripten.h>\n#include \"platform/web/web_internal.h\""
  "state/game_state.h|#include \"platform/platform.h\""
  "player/angel.cpp|#include \"state/game_state.h\""
  "shell/run_frame.cpp|#include \"player/angel.h\"\n#include \"storage/record_file.h\""
  "replay/recorder.cpp|#include \"state/game_state.h\""
  "session/session.cpp|#include \"replay/recorder.h\"\n#include \"shell/run_frame.h\""
  "app/web/main.cpp|#include \"session/session.h\"\n#include \"app/web/page.h\""
  "board/replay_run.cpp|#include \"session/session.h\"")

# Each case: the file planted (added to the clean tree, or replacing one of
# it), its text, and why it must fail.
set(cases
  "player/lives.cpp|#include \"shell/run_frame.h\"|a rule reaching up to the frame"
  "state/pools.h|#include \"replay/recorder.h\"|the game including a replay"
  "shell/scenes.cpp|#include <SDL.h>|SDL outside its backend"
  "app/web/scripted.cpp|#include <emscripten.h>|emscripten outside its backend"
  "platform/headless/headless.cpp|#include \"platform/sdl/sdl_internal.h\"|one backend including another"
  "app/main.cpp|#include \"platform/sdl/sdl_internal.h\"|an entry point naming its backend"
  "replay/replay_check.cpp|#include \"sim/options.h\"|src/ including the tools"
  "storage/temp.cpp|#include \"support/temp_dir.h\"|src/ including the tests"
  "misc/helpers.cpp|#include <cstdint>|a folder with no rule"
  "board/api.cpp|#include \"app/command_line.h\"|the board reaching into the entry points"
  "session/session.cpp|#include \"app/player_settings.h\"|the shared start-up reaching up to an entry point")

function(write_tree root)
  file(REMOVE_RECURSE ${root})
  foreach(entry IN LISTS clean_files)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 path)
    list(GET parts 1 text)
    string(REPLACE "\\n" "\n" text "${text}")
    file(WRITE ${root}/src/${path} "${text}\n")
  endforeach()
endfunction()

function(run_checker root result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -P ${CHECKER}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

set(failures "")
set(root ${WORK_DIR}/tree)
write_tree(${root})
run_checker(${root} code output)
if(NOT code EQUAL 0)
  string(APPEND failures "the clean tree failed:\n${output}\n")
endif()

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 path)
  list(GET parts 1 text)
  list(GET parts 2 why)
  write_tree(${root})
  file(WRITE ${root}/src/${path} "${text}\n")
  run_checker(${root} code output)
  # Only the planted file may be named: the rest of the tree keeps to the layers.
  string(REGEX MATCHALL "  src/[^:]+:" named "${output}")
  if(code EQUAL 0)
    string(APPEND failures "passed with ${why} (src/${path})\n")
  elseif(NOT named STREQUAL "  src/${path}:")
    string(APPEND failures "${why} (src/${path}) named: ${named}\n${output}\n")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})

if(failures)
  message(FATAL_ERROR "The layering check did not bite as it should:\n${failures}")
endif()
list(LENGTH cases count)
message(STATUS "The clean tree passes and each of ${count} planted includes fails")
