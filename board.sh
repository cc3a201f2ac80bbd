#!/usr/bin/env bash
# Installs what is missing, builds the score board and the web build, and
# starts a board on SQLite (board.db in this folder) with the page at /play/:
# http://localhost:8019/. Extra arguments go to `corvanet-board serve`.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh libboost-dev libsqlite3-dev libicu-dev libpqxx-dev libseccomp-dev
cmake --preset board >/dev/null
cmake --build --preset board -j"$(nproc)"
[[ -f build-web/index.html ]] || ./web.sh
exec ./build/corvanet-board serve --db sqlite:board.db --listen 127.0.0.1:8019 --web build-web "$@"
