#!/usr/bin/env bash
# An honest run's wait for its verdict while one address floods the queue:
# the bomber sends five-hour runs whose every checkpoint is true (each costs
# a verifier the whole re-play; bench/queue_bombs.cpp) from 127.0.0.1 under
# three keys, as fast as the board's default limits let one address (a 429
# waited half a second); an honest player on 127.0.0.2 sends a two-minute run
# (a game of its own each time) at 10, 20, 30 and 40 s, and each run's wait
# from its POST to its verdict is printed. One verifier, SQLite, the board's
# default limits. The bombs stop at SECONDS, when the runs still queued are
# counted; a wait is given up after 900 s. It measures and prints; nothing
# passes or fails.
#
# Usage: bench/measure_queue.sh [BUILD_DIR] [BEFORE_BOARD] [SECONDS]
#   defaults: build, none, 45. BEFORE_BOARD: a corvanet-board of the board
#   that took the oldest queued run first, measured the same way first.
# Needs curl and sqlite3 (Debian's).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/board_up.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
before=${2:-}
seconds=${3:-45}
board=$build/corvanet-board
sim=$build/corvanet-sim
work=$(mktemp -d)
pid=
bomber=
stop() {
  for p in $bomber $pid; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  pid=
  bomber=
}
trap 'stop; rm -rf "$work"' EXIT

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); load $(cut -d' ' -f1-3 /proc/loadavg)"
start=$EPOCHREALTIME
keys=(5a 5b 5c)
for k in 0 1 2; do
  "$build/bench/corvanet_queue_bombs" "$sim" "${keys[k]}" $((30 * k + 1)) 30 "$work/bombs"
done
# Honest runs: two-minute games of their own, played by the simulator.
mkdir -p "$work/honest"
printf '%064d\n' 1 | tr 0 1 >"$work/honest/p.key"
chmod 600 "$work/honest/p.key"
printf '11 -\n1 Z\n6000 -\n' >"$work/honest/s.txt"
for n in 1 2 3 4; do
  (cd "$work/honest" && "$sim" --key p.key --seed $((20 + n)) --input s.txt >/dev/null 2>&1)
  cp "$work/honest/replays/last.replay" "$work/honest/run-$n.replay"
done
echo "made $(ls "$work/bombs" | wc -l) bombs of $(grep -m1 '^# frames' "$work/bombs/bomb-5a-1.replay" | cut -d' ' -f3) frames ($(wc -c <"$work/bombs/bomb-5a-1.replay") bytes) and 4 honest runs in $(echo "$EPOCHREALTIME - $start" | bc -l | cut -c1-5) s"

# Starts `PROGRAM serve` on a fresh store at a free port; sets $port and $pid.
start_serve() {
  local program=$1
  rm -f "$work/board.db"*
  port=$((20000 + RANDOM % 20000))
  "$program" serve --db "sqlite:$work/board.db" --listen "127.0.0.1:$port" --metrics-listen off --verifiers 1 \
    2>>"$work/serve.log" &
  pid=$!
  board_up "$port" "$pid" 600 && return 0
  echo "serve would not start; its log:" >&2
  cat "$work/serve.log" >&2
  return 1
}

# Sends every bomb in turn as fast as the limits allow, until SECONDS. (Each
# curl is told not to wait a second for "100 Continue" before its body.)
bomb() {
  local end=$(( $(date +%s) + seconds )) sent=0 other=0 file
  for n in $(seq 30); do
    for k in 0 1 2; do
      file=$work/bombs/bomb-${keys[k]}-$((30 * k + n)).replay
      while (( $(date +%s) < end )); do
        case $(curl -s -o /dev/null -w '%{http_code}' -H 'Expect:' --interface 127.0.0.1 --data-binary "@$file" \
                 "http://127.0.0.1:$port/api/v1/runs" || echo 000) in
          202) sent=$((sent + 1)); break ;;
          429) sleep 0.5 ;;
          *) other=$((other + 1)); break ;;
        esac
      done
    done
  done
  echo "$sent (refused otherwise: $other), $(sqlite3 "$work/board.db" "SELECT count(*) FROM runs WHERE status = 'queued'" 2>/dev/null || echo '?') of all runs still queued then" >"$work/bombs.sent"
}

# The honest run N sent at second AT of the flood; prints its wait.
honest() {
  local n=$1 at=$2 begun=$3 id sent status
  sleep "$(echo "$begun + $at - $EPOCHREALTIME" | bc -l)"
  sent=$EPOCHREALTIME
  status=$(curl -s -H 'Expect:' --interface 127.0.0.2 --data-binary "@$work/honest/run-$n.replay" \
             "http://127.0.0.1:$port/api/v1/runs")
  id=$(sed -n 's/.*"id":"\([0-9a-f]*\)".*/\1/p' <<<"$status")
  [[ -n $id ]] || { echo "| $at s | refused: $status |"; return; }
  local deadline=$(( ${sent%.*} + 900 ))
  while (( $(date +%s) < deadline )); do
    status=$(curl -s "http://127.0.0.1:$port/api/v1/runs/$id" | sed -n 's/.*"status":"\([a-z]*\)".*/\1/p')
    [[ $status == queued ]] || break
    sleep 0.1
  done
  local waited
  waited=$(echo "$EPOCHREALTIME - $sent" | bc -l | cut -c1-5)
  echo "| $at s | $waited s | $status |"
}

measure() {
  local label=$1 program=$2
  echo
  echo "== $label"
  start_serve "$program"
  local begun=$EPOCHREALTIME
  bomb &
  bomber=$!
  echo "| honest run sent at | wait for its verdict | verdict |"
  echo "|---|---|---|"
  local waits=()
  for n in 1 2 3 4; do
    honest "$n" $((n * 10)) "$begun" >"$work/honest-$n.txt" &
    waits+=($!)
  done
  wait "${waits[@]}"
  cat "$work"/honest-[1-4].txt
  wait "$bomber" || true
  bomber=
  echo "bombs taken (202) in ${seconds} s: $(cat "$work/bombs.sent"); load $(cut -d' ' -f1-3 /proc/loadavg)"
  stop
}

[[ -z $before ]] || measure "before: the oldest queued run first" "$before"
measure "after: the queue shared among keys and addresses" "$board"
