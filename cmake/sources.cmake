# What each part of the program is built from, named once for both builds:
# the desktop one (CMakeLists.txt) and the page (src/app/web/CMakeLists.txt).
# A folder of src/ that is one part is taken whole; the entry points are named
# file by file, since each build takes its own.
set(CORVANET_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

function(corvanet_sources variable)
  set(found "")
  foreach(folder IN LISTS ARGN)
    file(GLOB files CONFIGURE_DEPENDS ${CORVANET_ROOT}/src/${folder}/*.cpp)
    list(APPEND found ${files})
  endforeach()
  list(SORT found)
  set(${variable} ${found} PARENT_SCOPE)
endfunction()

# The game: its state, frame and scenes, rules and what it keeps on disk, free
# of any backend. The state layer holds the game's own sine, cosine and
# arctangent (state/trig.h, trig.cpp, with their constants in trig_tables.h),
# which every rule, the page and the board use.
corvanet_sources(CORVANET_GAME_SOURCES state shell storage player enemies loot)
# What every backend shares: the random generator, colours, the pacing rule,
# the data folder.
corvanet_sources(CORVANET_PLATFORM_COMMON_SOURCES platform)
corvanet_sources(CORVANET_SDL_SOURCES platform/sdl)
corvanet_sources(CORVANET_HEADLESS_SOURCES platform/headless)
corvanet_sources(CORVANET_WEB_BACKEND_SOURCES platform/web)
# Replays: input scripts, the state's text and hash, the replay file, the
# recorder, a run judged against its header. Signing and the player's key need
# libsodium, which only the desktop build has; the page signs through WebCrypto
# (src/app/web/page_signing.cpp).
set(CORVANET_REPLAY_SOURCES
  ${CORVANET_ROOT}/src/replay/carried_title.cpp
  ${CORVANET_ROOT}/src/replay/hex_text.cpp
  ${CORVANET_ROOT}/src/replay/input_script.cpp
  ${CORVANET_ROOT}/src/replay/join_code.cpp
  ${CORVANET_ROOT}/src/replay/recorder.cpp
  ${CORVANET_ROOT}/src/replay/replay_file.cpp
  ${CORVANET_ROOT}/src/replay/replay_text.cpp
  ${CORVANET_ROOT}/src/replay/replay_verdict.cpp
  ${CORVANET_ROOT}/src/replay/state_json.cpp)
set(CORVANET_SIGNING_SOURCES
  ${CORVANET_ROOT}/src/replay/player_key.cpp
  ${CORVANET_ROOT}/src/replay/signing.cpp)
corvanet_sources(CORVANET_SETTINGS_SOURCES settings)
# Sending runs to a score board, the desktop's only: the outbox and its thread.
corvanet_sources(CORVANET_SUBMIT_SOURCES submit)

# The start-up and the frame step every entry point shares.
set(CORVANET_SESSION_SOURCES ${CORVANET_ROOT}/src/session/session.cpp)
# The desktop program around the session: its command line and the player's settings.
set(CORVANET_DESKTOP_SOURCES
  ${CORVANET_ROOT}/src/app/main.cpp
  ${CORVANET_ROOT}/src/app/board_words.cpp
  ${CORVANET_ROOT}/src/app/command_line.cpp
  ${CORVANET_ROOT}/src/app/player_settings.cpp)
# The page around the session: played from animation frames, and scripted;
# the player's settings as the desktop keeps them, in browser storage.
set(CORVANET_PAGE_SOURCES
  ${CORVANET_ROOT}/src/app/player_settings.cpp
  ${CORVANET_ROOT}/src/app/web/main.cpp
  ${CORVANET_ROOT}/src/app/web/scripted.cpp
  ${CORVANET_ROOT}/src/app/web/page_signing.cpp
  ${CORVANET_ROOT}/src/app/web/blake2b.cpp
  ${CORVANET_ROOT}/src/app/web/key_form.cpp)
set(CORVANET_PAGE_LIBRARIES
  ${CORVANET_ROOT}/src/platform/web/web_library.js
  ${CORVANET_ROOT}/src/app/web/page_library.js)
