#!/usr/bin/env bash
# The score board's figures: verification per core, submissions taken per
# second by one `serve` on SQLite and on PostgreSQL, the throughput of one
# and two `work` processes, and the page `/` under load. Everything talks to
# 127.0.0.1 only; PostgreSQL is a throw-away cluster made by pg_virtualenv.
# It measures and prints; nothing passes or fails.
#
# Usage: bench/measure_board.sh [BUILD_DIR] [RUNS] [MINUTES] [SUBMISSIONS]
#   RUNS real signed runs (default 40) of MINUTES minutes of play (default 5)
#   made with corvanet-sim --key; SUBMISSIONS runs per submission figure
#   (default 3000).
# Needs the bench build (CORVANET_BENCH and CORVANET_BOARD, target
# corvanet_board_bench), sqlite3, curl, postgresql and postgresql-common.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/board_up.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-40}
minutes=${3:-5}
submissions=${4:-3000}
board=$build/corvanet-board
sim=$build/corvanet-sim
load=$build/bench/corvanet_board_load
verify=$build/bench/corvanet_board_verify_bench

# Inside pg_virtualenv: the PostgreSQL half, on the folder the outer half made.
servers=()
stop_all() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null || true; done
  servers=()
}
if [[ ${CORVANET_BOARD_BENCH_INSIDE:-} == postgresql ]]; then
  work=$CORVANET_BOARD_BENCH_WORK
  trap 'stop_all' EXIT
else
  work=$(mktemp -d)
  trap 'stop_all; rm -rf "$work"' EXIT
fi

# Starts `corvanet-board serve` on a free port of 127.0.0.1 and its /metrics
# on the next; sets $port and $metrics_port.
start_serve() {
  local db=$1
  shift
  for _ in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 20000))
    metrics_port=$((port + 1))
    "$board" serve --db "$db" --listen "127.0.0.1:$port" --metrics-listen "127.0.0.1:$metrics_port" \
      --rate-address 0 --rate-key 0 --max-queue 10000000 --max-connections 1024 \
      --max-connections-per-address 1024 "$@" 2>>"$work/serve.log" &
    servers+=($!)
    board_up "$port" "${servers[-1]}" 100 && return 0
    stop_all
  done
  echo "corvanet-board serve would not start" >&2
  return 1
}

# Turns the first N queued runs into verified ones with made-up scores, so
# that the page has a board of N players to rank (the store's own SQL).
fill_board_sql() {
  echo "UPDATE runs SET status = 'verified', score = (abs(seed) % 100000), frames = 18000 + (abs(seed) % 1000),
          state_hash = id, verified = submitted, verify_seconds = 0.1, lease_until = 0
        WHERE status = 'queued';"
}

page_figures() {
  local label=$1
  echo "== $label: the page / alone, 4 readers, 10 s"
  "$load" --port "$port" --readers 4 --seconds 10
  echo "== $label: the page / while 4 connections submit"
  "$load" --port "$port" --replay "$work/replays/0001.replay" --count "$submissions" --salt 7 \
    --submitters 4 --readers 2 --seconds 60
}

if [[ ${CORVANET_BOARD_BENCH_INSIDE:-} == postgresql ]]; then
  psql_run() { psql -X -q -d "$1" -c "$2"; }
  echo "== PostgreSQL $(psql -X -t -A -d postgres -c 'SHOW server_version'), one serve (--verifiers 0), 4 connections"
  createdb corvanet_bench_submit
  start_serve postgresql:///corvanet_bench_submit --verifiers 0
  "$load" --port "$port" --replay "$work/replays/0001.replay" --count "$submissions" --submitters 4 --seconds 120
  echo "-- table size per run (replay, row and indexes):"
  psql -X -t -A -d corvanet_bench_submit -c "SELECT count(*) || ' runs, replay ' ||
      round(avg(octet_length(replay))) || ' bytes, table + indexes ' ||
      round(pg_total_relation_size('runs')::numeric / count(*)) || ' bytes per run' FROM runs"
  psql_run corvanet_bench_submit "$(fill_board_sql)"
  page_figures "PostgreSQL, a board of $submissions players"
  stop_all

  for workers in 1 2; do
    db=corvanet_bench_work$workers
    createdb "$db"
    start_serve "postgresql:///$db" --verifiers 0
    "$load" --port "$port" --replays "$work/replays" --submitters 2 --seconds 120 >/dev/null
    echo "== PostgreSQL, $runs real runs queued, $workers work process(es) of 1 verifier each"
    start=$EPOCHREALTIME
    pids=()
    for _ in $(seq "$workers"); do
      "$board" work --db "postgresql:///$db" --verifiers 1 2>>"$work/work.log" &
      pids+=($!)
      servers+=($!)
    done
    "$load" --port "$metrics_port" --wait-drained --seconds 900
    end=$EPOCHREALTIME
    kill "${pids[@]}"
    wait "${pids[@]}" 2>/dev/null || true
    printf 'workers %d: %.2f s for %d runs, %.2f runs/s\n' "$workers" "$(echo "$end - $start" | bc -l)" "$runs" \
      "$(echo "$runs / ($end - $start)" | bc -l)"
    psql -X -t -A -d "$db" -c "SELECT 'verified ' || count(*) FILTER (WHERE status = 'verified') ||
        ', rejected ' || count(*) FILTER (WHERE status = 'rejected') FROM runs"
    stop_all
  done
  exit 0
fi

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); load $(cut -d' ' -f1-3 /proc/loadavg)"

# Real runs: MINUTES of play from start-up by a fixed pseudo-random player
# (a direction or none, Z held or let go, every 4 to 40 frames); games are
# lost and started again, and each run is the replay of the last game, which
# holds every frame from start-up. Each under a key and a nonce of its own.
mkdir -p "$work/replays"
frames=$((minutes * 3600))
for n in $(seq "$runs"); do
  box=$work/sim-$n
  mkdir -p "$box"
  awk -v seed="$n" -v frames="$frames" 'BEGIN {
      srand(seed); split("- U D L R UL UR DL DR", dirs, " ");
      print "11 -"; print "1 Z"; n = 12;
      while (n < frames) {
        count = 4 + int(rand() * 37); keys = dirs[1 + int(rand() * 9)];
        if (rand() < 0.6) keys = (keys == "-" ? "" : keys) "Z";
        print count " " keys; n += count;
      }
      print "600 -";   # the last game ends with nothing held
    }' >"$box/script.txt"
  printf '%064x\n' "$((n + 4096))" >"$box/p.key"
  chmod 600 "$box/p.key"
  (cd "$box" && "$sim" --key p.key --seed "$n" --input script.txt >/dev/null)
  cp "$box/replays/last.replay" "$work/replays/$(printf '%04d' "$n").replay"
  rm -rf "$box"
done
echo "== $runs runs made: $(cat "$work"/replays/*.replay | wc -c) bytes in all; frames from start-up:"
grep -h '^# frames ' "$work"/replays/*.replay | awk '{ s += $3; if (min == "" || $3 < min) min = $3;
  if ($3 > max) max = $3 } END { printf "  mean %.0f (%.1f min), min %d, max %d\n", s / NR, s / NR / 3600, min, max }'
ls -l "$work"/replays/*.replay | awk '{ s += $5 } END { printf "  replay size mean %.0f bytes\n", s / NR }'

echo "== verification: each run re-played in a child process (corvanet-board check), one at a time"
"$verify" --replays="$work/replays" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=3

echo "== SQLite, one serve (--verifiers 0), 4 connections"
start_serve "sqlite:$work/board.db" --verifiers 0
"$load" --port "$port" --replay "$work/replays/0001.replay" --count "$submissions" --submitters 4 --seconds 120
echo "-- file size per run:"
sqlite3 "$work/board.db" "PRAGMA wal_checkpoint(TRUNCATE);" >/dev/null
sqlite3 "$work/board.db" "SELECT count(*) || ' runs, replay ' || round(avg(length(replay))) || ' bytes, file ' ||
  round((SELECT page_count * page_size FROM pragma_page_count, pragma_page_size) * 1.0 / count(*)) ||
  ' bytes per run' FROM runs"
sqlite3 "$work/board.db" "$(fill_board_sql)"
page_figures "SQLite, a board of $submissions players"
stop_all

echo "== SQLite, one serve verifying itself (--verifiers 1), 4 connections, 200 runs"
start_serve "sqlite:$work/board-verifying.db" --verifiers 1
"$load" --port "$port" --replay "$work/replays/0001.replay" --count 200 --submitters 4 --seconds 120
stop_all

CORVANET_BOARD_BENCH_INSIDE=postgresql CORVANET_BOARD_BENCH_WORK=$work \
  pg_virtualenv -t "$0" "$build" "$runs" "$minutes" "$submissions"
