# What every backend shares, as paths below the repository's root: the one
# list the desktop build, the page's build and the page's contract build take.
set(CORVANET_PLATFORM_COMMON_SOURCES
  src/platform/data_paths.cpp
  src/platform/random.cpp
  src/platform/colour.cpp
  src/platform/pacing.cpp
  src/platform/input_override.cpp
  src/platform/frame_gate.cpp
  src/platform/sound_law.cpp)
