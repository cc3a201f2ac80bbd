# Sourced by the measuring scripts: finds the game and the probe in a build
# folder, starts a private X server, and gives the game a scratch working
# folder (its record file lands there, never in the repository).
#
# After sourcing: $game, $probe, $work, and DISPLAY exported; everything is
# cleaned up on exit. Functions: probe_value FILE NAME, median.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=$(cd "${1:-$source_dir/build}" && pwd)
game=$build_dir/corvanet
probe=$build_dir/bench/corvanet_present_probe.so
for needed in "$game" "$probe"; do
  if [[ ! -e $needed ]]; then
    echo "missing $needed: configure with -DCORVANET_BENCH=ON and build the target corvanet_bench" >&2
    exit 2
  fi
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
ln -s "$source_dir/data" "$work/data"

# A server of our own on the first free display; it names the display once it
# accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $work/display ]] && break
  sleep 0.05
done
if [[ ! -s $work/display ]]; then
  echo "Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 2
fi
export DISPLAY=":$(head -n1 "$work/display")"
# No sound server here: the dummy driver still runs the mixer and the MIDI
# synthesiser in real time, so their CPU counts, but nothing is heard.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# The value of one "name value" line of a probe output.
probe_value() { awk -v name="$2" '$1 == name { print $2 }' "$1"; }

# The median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
