#!/bin/sh
# The installs the install tests look at, made once per test run: the game
# installed into a staging root under a prefix of its own, and the Debian
# packages packed from the same build and unpacked (the board's too when the
# build has it: BOARD_PACKAGE and BOARD_UNPACKED given).
# Usage: prepare.sh CMAKE CPACK BUILD STAGE PREFIX PACKAGE UNPACKED [BOARD_PACKAGE BOARD_UNPACKED]
set -eu
cmake=$1 cpack=$2 build=$3 stage=$4 prefix=$5 package=$6 unpacked=$7
board_package=${8:-} board_unpacked=${9:-}
rm -rf "$stage" "$unpacked" "$package"
[ -z "$board_package" ] || rm -rf "$board_package" "$board_unpacked"
DESTDIR="$stage" "$cmake" --install "$build" --prefix "$prefix" --component game >/dev/null
(cd "$build" && "$cpack" -G DEB >/dev/null)
dpkg-deb -x "$package" "$unpacked"
[ -z "$board_package" ] || dpkg-deb -x "$board_package" "$board_unpacked"
