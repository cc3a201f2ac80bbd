#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, and runs
# every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh libgtest-dev libgmock-dev xvfb xdotool imagemagick
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANET_TESTS=ON -DCORVANET_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure --timeout 300 -j"$(nproc)"
