#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, and runs
# every test; then builds the reliability group again with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan) and runs it there. The web build is
# made once (./web.sh) and tested in headless Chromium with the rest.
set -euo pipefail
cd "$(dirname "$0")"
# Node may come from Debian (with npm packaged apart) or from a vendor's
# package that carries npm itself; only what is missing is asked for.
web=(chromium)
command -v node >/dev/null || web+=(nodejs)
command -v npm >/dev/null || web+=(npm)
# The aarch64 simulator (tests/board/) links the target's own libsodium, a
# multiarch package: its architecture is added once, before setup asks for it.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" dpkg --add-architecture arm64
fi
source scripts/setup.sh libgtest-dev libgmock-dev xvfb xdotool imagemagick libxtst-dev jwm \
  lintian desktop-file-utils appstream dpkg-dev file libboost-dev libsqlite3-dev libicu-dev \
  libpqxx-dev libseccomp-dev postgresql postgresql-common nginx-light libmpfr-dev clang g++-aarch64-linux-gnu \
  qemu-user libsodium-dev:arm64 "${web[@]}"
./web.sh
# The browser tests' driver; it talks to Debian's Chromium and downloads none.
(cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
# The presets (CMakePresets.json): build/ as play.sh and package.sh use it,
# with the tests added; build-asan/ for the reliability group.
cmake --preset test >/dev/null
cmake --build --preset test -j"$(nproc)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$(nproc)"

ctest --test-dir build --output-on-failure --timeout 300 -j"$(nproc)" -LE damaged-data
# Each damaged-data case mostly waits on its game, on an X server of its own,
# so more of them run side by side than there are cores.
ctest --test-dir build --output-on-failure --timeout 300 -j6 -L damaged-data
ctest --test-dir build-asan --output-on-failure --timeout 600 -j"$(nproc)" -L reliability
# A short libFuzzer run over what the board reads from anyone: replay files
# (signed ones too) and the bytes of HTTP requests through to the API
# (build-fuzz: clang, libFuzzer and the same sanitizers; seeds replayed first).
fuzz/run.sh 45s replay_file http_request
