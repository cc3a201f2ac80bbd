#!/usr/bin/env bash
# What one false run costs the board: the CPU time of `corvanet-board check`
# (the verifier's child) on a signed five-hour replay whose first checkpoint
# is false (bench/false_run.cpp), median of three.
#
#   bench/measure_false_run.sh [BOARD_PROGRAM...]
#
# Each program given (default build/corvanet-board) is timed in turn, so a
# build from before a change can be set beside one from after it.
set -euo pipefail
cd "$(dirname "$0")/.."
programs=("$@")
((${#programs[@]})) || programs=(build/corvanet-board)
run=$(mktemp)
trap 'rm -f "$run"' EXIT
build/bench/corvanet_false_run >"$run"
echo "replay: $(wc -c <"$run") bytes, $(grep -c '^# checkpoint' "$run") checkpoints, the first false"
for program in "${programs[@]}"; do
  times=()
  for _ in 1 2 3; do
    verdict=$( { /usr/bin/time -f '%U %S' "$program" check <"$run" >/tmp/false-run-verdict.$$; } 2>&1 )
    times+=("$(awk '{printf "%.2f", $1 + $2}' <<<"$verdict")")
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 2p)
  echo "$program: CPU ${median} s (runs: ${times[*]}); verdict: $(cut -c1-60 /tmp/false-run-verdict.$$)"
  rm -f /tmp/false-run-verdict.$$
done
