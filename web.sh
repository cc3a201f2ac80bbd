#!/usr/bin/env bash
# The game in a browser. Installs what is missing, then builds the page into
# build-web/ (index.html, board.js, keys.js, title.png, corvanet.js,
# corvanet.wasm with the pictures in it, and data/ with what the page fetches
# after its first frame: sound effects and tunes).
#
#   ./web.sh          build
#   ./web.sh serve    build, then serve build-web/ on http://localhost:8018/
set -euo pipefail
cd "$(dirname "$0")"
extra=(emscripten)
command -v node >/dev/null || extra+=(nodejs)
source scripts/setup.sh "${extra[@]}"

out=build-web
package=$out/package
# emcc's JS optimiser needs Debian's node modules (acorn) on node's path.
export NODE_PATH=/usr/share/nodejs

# What the page loads before its first frame: the pictures, deflated (zlib)
# to a fortieth of their size and carried inside corvanet.wasm (so they need
# no request of their own), which the page inflates back to the very same
# bytes before the game starts (page_library.js). The sound effects and the
# tunes' recordings (data/*.ogg, made by the asset generator; browsers have no
# MIDI synthesiser) stay beside the page, fetched after its first frame.
mkdir -p "$package/data" "$out/data"
# A build folder from before keeps no raw pictures, effects or tunes in the
# carried data, nor the old tune renderer's files, nor a data package beside
# the page.
rm -f "$package/data/"*.bmp "$package/data/"*.bmp.z "$package/data/"*.wav "$package/data/"*.ogg "$package/data/tunes.json" "$out/tunes.stamp" \
  "$out/corvanet.data"
cp data/*.wav data/*.ogg "$out/data/"
# All of them in one deflated file, each "NAME SIZE\n" and then its bytes,
# so the page inflates one stream rather than one for each.
python3 - "$package/data/pictures.z" data/*.bmp <<'DEFLATE'
import os, sys, zlib
whole = b''
for path in sys.argv[2:]:
    with open(path, 'rb') as source:
        data = source.read()
    whole += b'%s %d\n' % (os.path.basename(path).encode(), len(data)) + data
packed = zlib.compress(whole, 9)
# Written only when changed: the page is linked again whenever it is.
if not os.path.exists(sys.argv[1]) or open(sys.argv[1], 'rb').read() != packed:
    with open(sys.argv[1], 'wb') as out:
        out.write(packed)
DEFLATE

# The `web` preset (CMakePresets.json): the main CMakeLists.txt under
# Emscripten, building into $out/build from the same source lists.
cmake --preset web >/dev/null
cmake --build --preset web -j"$(nproc)"
built=$out/build/src/app/web
cp "$built/corvanet.js" "$built/corvanet.wasm" src/app/web/index.html src/app/web/board.js src/app/web/title.png \
  src/app/web/keys.js "$out/"

weight=$(cat "$out/index.html" "$out/board.js" "$out/title.png" "$out/corvanet.js" "$out/corvanet.wasm" "$out/keys.js" | wc -c)
echo "Page weight: $weight bytes (index.html, board.js, title.png, corvanet.js, corvanet.wasm, keys.js)"
echo "Tunes, fetched after the first frame: $(cat "$out"/data/*.ogg | wc -c) bytes"

if [[ "${1:-}" == "serve" ]]; then
  echo "Serving on http://localhost:8018/ (Ctrl+C to stop)"
  exec python3 -m http.server 8018 --bind 127.0.0.1 --directory "$out"
fi
