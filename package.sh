#!/usr/bin/env bash
# Builds the Debian package build/corvanet_VERSION-1_amd64.deb: installs what
# is missing, builds the game and the files installed with it, and packs them
# with CPack (dpkg-shlibdeps works out the library dependencies).
#
#   ./package.sh            the game's package
#   ./package.sh --board    the game's and the score board's,
#                           build/corvanet-board_VERSION-1_amd64.deb
#
# The board's package is packed whenever the build folder has the board
# (CORVANET_BOARD=ON); this script says so explicitly either way, so a build
# folder configured earlier for the tests packs only what was asked.
set -euo pipefail
cd "$(dirname "$0")"
board=OFF
case ${1:-} in
  --board) board=ON ;;
  "") ;;
  *) echo "usage: $0 [--board]" >&2; exit 2 ;;
esac
packages=(dpkg-dev file)
[[ $board == OFF ]] || packages+=(libboost-dev libsqlite3-dev libicu-dev libpqxx-dev libseccomp-dev)
source scripts/setup.sh "${packages[@]}"
# The board's package carries the game's page (build-web/).
[[ $board == OFF ]] || ./web.sh
cmake --preset package -DCORVANET_BOARD="$board" >/dev/null
cmake --build --preset package -j"$(nproc)"
cd build
cpack -G DEB
