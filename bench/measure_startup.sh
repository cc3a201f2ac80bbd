#!/usr/bin/env bash
# Start-up: from the exec of the real game to its first frame presented, on a
# private Xvfb, with every picture and sound loaded on the way. The game ends
# itself after that frame (the probe sends it SIGTERM).
#
# Usage: bench/measure_startup.sh [BUILD_DIR] [RUNS]    (defaults: build, 9)
source "$(dirname "${BASH_SOURCE[0]}")/probe_session.sh"
runs=${2:-9}

times=()
for run in $(seq "$runs"); do
  out=$work/startup-$run.txt
  (
    cd "$work"
    export LD_PRELOAD=$probe CORVANET_PROBE_OUT=$out
    CORVANET_PROBE_LAUNCH=$EPOCHREALTIME exec "$game"
  )
  ms=$(probe_value "$out" startup_ms)
  printf 'run %d: %s ms to the first frame (renderer %s, RSS then %s KiB)\n' "$run" "$ms" \
    "$(probe_value "$out" renderer)" "$(probe_value "$out" startup_rss_kb)"
  times+=("$ms")
done
printf 'median of %d runs: %s ms\n' "$runs" "$(printf '%s\n' "${times[@]}" | median)"
