#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game from this folder, so
# that ./data/ and the high-score file sit beside it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
# build/ is shared with test.sh and package.sh (CMakePresets.json), with the
# same compiler flags, so going between them rebuilds nothing.
cmake --preset play >/dev/null
cmake --build --preset play -j"$(nproc)"
exec ./build/corvanet
