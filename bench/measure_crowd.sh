#!/usr/bin/env bash
# The board read by a crowd: a store of RUNS verified runs from PLAYERS
# players made by SQL (scores, starts and days spread over two months), then
# `wrk` on 127.0.0.1 against the board's pages: `/`, `/api/v1/board` (first
# page, a start and period, a page 50,000 rows deep, around a player), a
# player's page; /healthz timed while the boards are read; serve's memory.
# With BEFORE (a corvanet-board of the board that ranked every run on each
# request), the same store is read by it first, then migrated by this one.
# SQLite only. It measures and prints; nothing passes or fails. Every load
# is bounded by SECONDS.
#
# Usage: bench/measure_crowd.sh [BUILD_DIR] [BEFORE_BOARD] [RUNS] [PLAYERS] [SECONDS]
#   defaults: build, none, 1000000, 100000, 10
# Needs wrk, sqlite3 and curl (Debian's).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
before=${2:-}
runs=${3:-1000000}
players=${4:-100000}
seconds=${5:-10}
board=$build/corvanet-board
work=$(mktemp -d)
pid=
stop() {
  if [[ -n $pid ]]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  pid=
}
trap 'stop; rm -rf "$work"' EXIT

# Starts `PROGRAM serve` on DB at a free port of 127.0.0.1; sets $port and $pid.
start_serve() {
  local program=$1 db=$2
  port=$((20000 + RANDOM % 20000))
  "$program" serve --db "$db" --listen "127.0.0.1:$port" --verifiers 0 --max-connections 1024 \
    2>>"$work/serve.log" &
  pid=$!
  for _ in $(seq 6000); do
    curl -sf "http://127.0.0.1:$port/healthz" >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "serve would not start; its log:" >&2
  cat "$work/serve.log" >&2
  return 1
}

# wrk on one target: requests/s and the 50th and 99th percentiles.
load() {
  local label=$1 target=$2 connections=${3:-16} duration=${4:-$seconds}
  wrk -t1 -c"$connections" -d"${duration}s" --timeout 60s --latency "http://127.0.0.1:$port$target" >"$work/wrk.txt"
  awk -v label="$label" '
    /Requests\/sec/ { rate = $2 }
    $1 == "50%" { p50 = $2 } $1 == "99%" { p99 = $2 }
    /Non-2xx/ { bad = $NF }
    END { printf "| %s | %s | %s | %s |%s\n", label, rate, p50, p99, (bad ? " non-2xx: " bad : "") }' "$work/wrk.txt"
}

# /healthz's time while 16 connections read TARGET.
health_under() {
  local target=$1
  wrk -t2 -c16 -d"${seconds}s" --timeout 30s "http://127.0.0.1:$port$target" >/dev/null &
  local loader=$!
  sleep 1
  local worst=0
  for _ in 1 2 3 4 5; do
    local took
    took=$(curl -s -o /dev/null -w '%{time_total}' --max-time 30 "http://127.0.0.1:$port/healthz" || echo 30)
    worst=$(echo "if ($took > $worst) $took else $worst" | bc -l)
    sleep 0.5
  done
  wait "$loader"
  echo "/healthz while $target is read: slowest of 5: ${worst} s"
}

memory() {
  grep -E '^(VmHWM|VmRSS)' "/proc/$pid/status" | tr -s ' \t' ' ' | paste -sd ' '
}

now=$(date +%s)
# The runs: player x % PLAYERS, a score, a start and a time within the last
# 60 days from a multiplicative hash of x, so the store is the same each time.
fill_sql="WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < $runs - 1)
INSERT INTO runs (id, player_key, seed, inputs_hash, frames, replay, status, score, state_hash, verify_seconds,
                  submitted, verified, lease_until)
SELECT printf('%032x', x), printf('%064x', x % $players), x, printf('i%031x', x), 18000 + x % 1000, X'00',
       'verified', (x * 2654435761) % 1000003, printf('s%031x', x), 0.1,
       $now - (x * 40503) % (60 * 86400), $now - (x * 40503) % (60 * 86400) + 30, 0 FROM n;"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "store: $runs verified runs from $players players (SQLite), wrk -t1 -c16 -d${seconds}s"

key=$(printf '%064x' 4242)
week=$(( (now / 86400 + 3) / 7 ))
# Each player's best on a board, by SQL, as the board's own update keeps it:
# PARTITION and WHERE pick the board.
best_sql() {
  local start=$1 period=$2 period_key=$3 partition=$4 where=$5
  echo "INSERT INTO board_entries (start, period, period_key, player_key, run_id, minus_score, verified, frames,
                                   run_start)
        SELECT $start, $period, $period_key, player_key, id, -score, verified, game_frames, start FROM (
          SELECT *, row_number() OVER (PARTITION BY $partition ORDER BY score DESC, verified, id) AS nth
          FROM runs WHERE $where) WHERE nth = 1;"
}

if [[ -n $before ]]; then
  echo
  echo "== before: every request ranks every run"
  db=$work/before.db
  start_serve "$before" "sqlite:$db"
  stop
  start=$EPOCHREALTIME
  sqlite3 "$db" "$fill_sql"
  echo "runs made by SQL in $(echo "$EPOCHREALTIME - $start" | bc -l | cut -c1-6) s; file $(du -m "$db" | cut -f1) MB"
  # One connection for 30 s each, on a fresh server: a request takes seconds,
  # and one left over would hold up the next figure.
  echo "| target | requests/s | p50 | p99 |"
  echo "|---|---|---|---|"
  for target in / /api/v1/board "/api/v1/board?offset=50000&limit=20"; do
    start_serve "$before" "sqlite:$db"
    load "$target" "$target" 1 30
    stop
  done
  start_serve "$before" "sqlite:$db"
  health_under /api/v1/board
  echo "serve's memory: $(memory)"
  stop
  rm -f "$db"
fi

echo
echo "== after: the rankings kept as rows"
# A file of this board's schema, the same runs with starts of their own, and
# the boards of all time (all starts and each start) and of this week made
# by SQL: a rebuild of a million runs is measured apart.
db=$work/after.db
start_serve "$board" "sqlite:$db"
stop
start=$EPOCHREALTIME
sqlite3 "$db" "$fill_sql UPDATE runs SET start = (seed % 5) * 1000, game_frames = frames - 11;"
sqlite3 "$db" "$(best_sql -1 0 0 player_key 1) $(best_sql -1 2 "$week" player_key "(submitted / 86400 + 3) / 7 = $week")"
for s in 0 1000 2000 3000 4000; do
  sqlite3 "$db" "$(best_sql "$s" 0 0 player_key "start = $s") $(best_sql "$s" 2 "$week" player_key "start = $s AND (submitted / 86400 + 3) / 7 = $week")"
done
echo "runs and boards made by SQL in $(echo "$EPOCHREALTIME - $start" | bc -l | cut -c1-6) s; file $(du -m "$db" | cut -f1) MB;" \
  "$(sqlite3 "$db" 'SELECT count(*) FROM board_entries') board rows"
start_serve "$board" "sqlite:$db"
deep=$(sqlite3 "$db" "SELECT '50000.' || -minus_score || '.' || verified || '.' || run_id FROM board_entries
                      WHERE start = -1 AND period = 0 AND period_key = 0
                      ORDER BY minus_score, verified, run_id LIMIT 1 OFFSET 49999")
echo "| target | requests/s | p50 | p99 |"
echo "|---|---|---|---|"
load "/" /
load "/api/v1/board" /api/v1/board
load "/api/v1/board?start=2000&period=week" "/api/v1/board?start=2000&period=week"
load "/api/v1/board, 50,000 rows deep" "/api/v1/board?after=$deep"
load "/api/v1/board?around=PLAYER" "/api/v1/board?around=$key"
load "/players/PLAYER" "/players/$key"
load "/api/v1/players/PLAYER" "/api/v1/players/$key"
health_under /api/v1/board
health_under "/players/$key"
echo "serve's memory: $(memory)"
stop
