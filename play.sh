#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game from this folder, so
# that ./data/ and the high-score file sit beside it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANET_TESTS=OFF >/dev/null
cmake --build build --target corvanet -j"$(nproc)"
exec ./build/corvanet
