#!/bin/sh
# The two installs the install tests look at, made once per test run: the
# build installed into a staging root under a prefix of its own, and the
# Debian package packed from the same build and unpacked.
# Usage: prepare.sh CMAKE CPACK BUILD STAGE PREFIX PACKAGE UNPACKED
set -eu
cmake=$1 cpack=$2 build=$3 stage=$4 prefix=$5 package=$6 unpacked=$7
rm -rf "$stage" "$unpacked" "$package"
DESTDIR="$stage" "$cmake" --install "$build" --prefix "$prefix" >/dev/null
(cd "$build" && "$cpack" -G DEB >/dev/null)
dpkg-deb -x "$package" "$unpacked"
