#!/usr/bin/env bash
# Builds the Debian package build/corvanet_VERSION-1_amd64.deb: installs what
# is missing, builds the game and the files installed with it, and packs them
# with CPack (dpkg-shlibdeps works out the library dependencies).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh dpkg-dev file
cmake --preset package >/dev/null
cmake --build --preset package -j"$(nproc)"
cd build
cpack -G DEB
