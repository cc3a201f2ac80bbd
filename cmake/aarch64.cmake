# Building for aarch64 on an x86-64 Debian machine, with Debian's cross
# compiler (g++-aarch64-linux-gnu) and the target's libraries installed as
# multiarch packages (libsodium-dev:arm64). Used for the simulator alone
# (-DCORVANET_SIMULATOR_ONLY=ON), whose runs are checked against this
# machine's under qemu-user (tests/board/aarch64/).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The target's libraries: the cross compiler's own folder and the multiarch
# one (/usr/lib/aarch64-linux-gnu, where pkg-config below points); the
# programs CMake runs are this machine's.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# pkg-config reads the target's .pc files (and the architecture-free ones)
# instead of this machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
