#!/usr/bin/env bash
# The board read by a crowd: a store of RUNS verified runs from PLAYERS
# players made by SQL (scores, starts and days spread over two months, each
# player's best on the boards of all time and this week made by SQL as the
# board's update keeps them), then `wrk` on 127.0.0.1 against the board's
# pages: `/` (first page and one 50,000 rows deep), `/api/v1/board` (first
# page, a start and period, a deep page, around a player), a player's page;
# the same again while 50 verdicts a second are written beside the reads;
# /healthz timed while the boards are read; serve's memory and its CPU time
# per request. With BEFORE (another build's corvanet-board), the same store
# is read by it first, then by this build's (which migrates it).
# STORE is sqlite or postgresql (a throw-away cluster made by pg_virtualenv).
# It measures and prints; nothing passes or fails. Every load is bounded by
# SECONDS.
#
# Usage: bench/measure_crowd.sh [BUILD_DIR] [BEFORE_BOARD] [RUNS] [PLAYERS] [SECONDS] [STORE]
#   defaults: build, none, 1000000, 100000, 10, sqlite
# Needs wrk, sqlite3, curl, bc, perl, and for PostgreSQL postgresql and postgresql-common (Debian's).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/board_up.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
before=${2:-}
runs=${3:-1000000}
players=${4:-100000}
seconds=${5:-10}
store=${6:-sqlite}
board=$build/corvanet-board
if [[ $store == postgresql && -z ${CORVANET_CROWD_INSIDE:-} ]]; then
  CORVANET_CROWD_INSIDE=1 exec pg_virtualenv -t "$0" "$build" "$before" "$runs" "$players" "$seconds" "$store"
fi
work=$(mktemp -d)
pid=
writer=
generator=
stop() {
  if [[ -n $pid ]]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  pid=
}
stop_writer() {
  for each in $generator $writer; do
    kill "$each" 2>/dev/null || true
    wait "$each" 2>/dev/null || true
  done
  generator=
  writer=
}
trap 'stop_writer; stop; rm -rf "$work"' EXIT

if [[ $store == postgresql ]]; then
  createdb corvanet_crowd
  url=postgresql:///corvanet_crowd
  sql() { psql -X -q -t -A -v ON_ERROR_STOP=1 -d corvanet_crowd -c "$1"; }
  sql_stream() { exec psql -X -q -v ON_ERROR_STOP=1 -d corvanet_crowd >/dev/null; }
  hex() { echo "lpad(to_hex($1), $2, '0')"; }
  byte=\''\x00'\'::bytea
  begin_write="BEGIN"
else
  url=sqlite:$work/crowd.db
  sql() { sqlite3 -cmd '.timeout 10000' "$work/crowd.db" "$1"; }
  sql_stream() { exec sqlite3 -cmd '.timeout 10000' "$work/crowd.db" >/dev/null; }
  hex() { echo "printf('%0$2x', $1)"; }
  byte="X'00'"
  begin_write="BEGIN IMMEDIATE"
fi

# Starts `PROGRAM serve` on the store at a free port of 127.0.0.1; sets $port and $pid.
start_serve() {
  local program=$1
  port=$((20000 + RANDOM % 20000))
  "$program" serve --db "$url" --listen "127.0.0.1:$port" --metrics-listen "127.0.0.1:$((port + 1))" \
    --verifiers 0 --max-connections 1024 2>>"$work/serve.log" &
  pid=$!
  board_up "$port" "$pid" 6000 && return 0
  echo "serve would not start; its log:" >&2
  cat "$work/serve.log" >&2
  return 1
}

# serve's CPU time so far, in clock ticks (user + system).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }

# wrk on one target: requests/s, the 50th and 99th percentiles, serve's CPU
# time per request and the load average as it ended. A target of
# "players:PREFIX|SUFFIX" asks for PREFIX KEY SUFFIX with a random player's
# key each time, so that no answer is made twice (nor kept and given again).
load() {
  local label=$1 target=$2 connections=${3:-16}
  local ticks script=()
  if [[ $target == players:* ]]; then
    target=${target#players:}
    export CROWD_PLAYERS=$players CROWD_PREFIX=${target%|*} CROWD_SUFFIX=${target#*|}
    script=(-s "$here/bench/crowd_players.lua")
    target=
  fi
  ticks=$(cpu_ticks)
  wrk -t1 -c"$connections" -d"${seconds}s" --timeout 60s --latency "${script[@]}" "http://127.0.0.1:$port$target" \
    >"$work/wrk.txt"
  local used=$(( $(cpu_ticks) - ticks ))
  awk -v label="$label" -v used="$used" -v hz="$(getconf CLK_TCK)" -v loadavg="$(cut -d' ' -f1 /proc/loadavg)" '
    /requests in/ { count = $1 }
    /Requests\/sec/ { rate = $2 }
    $1 == "50%" { p50 = $2 } $1 == "99%" { p99 = $2 }
    /Non-2xx/ { bad = $NF }
    END { printf "| %s | %s | %s | %s | %.0f µs | %s |%s\n", label, rate, p50, p99,
                 (count > 0 ? used / hz / count * 1e6 : 0), loadavg, (bad ? " non-2xx: " bad : "") }' "$work/wrk.txt"
}

# /healthz's time while 16 connections read TARGET.
health_under() {
  local target=$1
  wrk -t1 -c16 -d"${seconds}s" --timeout 30s "http://127.0.0.1:$port$target" >/dev/null &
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
week=$(( (now / 86400 + 3) / 7 ))
# The runs: player x % PLAYERS, a score, a start and a time within the last
# 60 days from a multiplicative hash of x, so the store is the same each time.
fill_sql="INSERT INTO runs (id, player_key, seed, inputs_hash, frames, replay, status, score, state_hash,
                  verify_seconds, submitted, verified, lease_until, start, game_frames)
SELECT $(hex x 32), $(hex "x % $players" 64), x, 'i' || $(hex x 31), 18000 + x % 1000, $byte,
       'verified', (x * 2654435761) % 1000003, 's' || $(hex x 31), 0.1,
       $now - (x * 40503) % (60 * 86400), $now - (x * 40503) % (60 * 86400) + 30, 0, (x % 5) * 1000,
       18000 + x % 1000 - 11 FROM"
if [[ $store == postgresql ]]; then
  fill_sql="$fill_sql generate_series(0::bigint, $runs - 1) AS n(x);"
else
  fill_sql="WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < $runs - 1) $fill_sql n;"
fi

# Each player's best on a board, by SQL, as the board's own update keeps it:
# WHERE picks the board.
best_sql() {
  local start=$1 period=$2 period_key=$3 where=$4
  echo "INSERT INTO board_entries (start, period, period_key, player_key, run_id, minus_score, verified, frames,
                                   run_start)
        SELECT $start, $period, $period_key, player_key, id, -score, verified, game_frames, start FROM (
          SELECT *, row_number() OVER (PARTITION BY player_key ORDER BY score DESC, verified, id) AS nth
          FROM runs WHERE $where) AS ranked WHERE nth = 1;"
}

# 50 verdicts a second into the store until stopped, as FinishJob writes
# them: the run verified, then on the boards of all starts and of start 0
# (all time and this week) where it ranks before the player's row (the
# board's own upsert). One client, one transaction each, paced by the clock
# (behind, it catches up), fed through a FIFO so that both ends can be stopped.
start_writer() {
  local from=$1
  rm -f "$work/verdicts"
  mkfifo "$work/verdicts"
  sql_stream <"$work/verdicts" &
  writer=$!
  perl -MTime::HiRes=time,sleep -e '
    my ($n, $players, $week, $begin, $byte) = @ARGV;
    $| = 1;
    my ($began, $made) = (time, 0);
    while (1) {
      while ($made < int((time - $began) * 50)) {
        my ($id, $key) = (sprintf("b%031x", $n), sprintf("%064x", int(rand($players))));
        my ($score, $stamp) = (int(rand(1000003)), int(time));
        print "$begin;\nINSERT INTO runs (id, player_key, seed, inputs_hash, frames, replay, status, score, " .
              "state_hash, verify_seconds, submitted, verified, lease_until, start, game_frames) VALUES " .
              "(\x27$id\x27, \x27$key\x27, $n, \x27j$id\x27, 18000, $byte, \x27verified\x27, $score, \x27t$id\x27, " .
              "0.1, $stamp, $stamp, 0, 0, 17989);\n";
        for my $board ("-1, 0, 0", "-1, 2, $week", "0, 0, 0", "0, 2, $week") {
          print "INSERT INTO board_entries (start, period, period_key, player_key, run_id, minus_score, verified, " .
                "frames, run_start) VALUES ($board, \x27$key\x27, \x27$id\x27, -$score, $stamp, 17989, 0) " .
                "ON CONFLICT (start, period, period_key, player_key) DO UPDATE SET run_id = excluded.run_id, " .
                "minus_score = excluded.minus_score, verified = excluded.verified, frames = excluded.frames, " .
                "run_start = excluded.run_start WHERE (excluded.minus_score, excluded.verified, excluded.run_id) " .
                "< (board_entries.minus_score, board_entries.verified, board_entries.run_id);\n";
        }
        print "COMMIT;\n";
        ($made, $n) = ($made + 1, $n + 1);
      }
      sleep 0.005;
    }' "$from" "$players" "$week" "$begin_write" "$byte" >"$work/verdicts" &
  generator=$!
}

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "store: $runs verified runs from $players players ($store), wrk -t1 -c16 -d${seconds}s"
key=$(printf '%064x' 4242)

# The store: made by the first board to read it (its schema), then the runs
# and the boards of all time (all starts and each start) and of this week.
start_serve "${before:-$board}"
stop
started=$EPOCHREALTIME
sql "$fill_sql"
boards="$(best_sql -1 0 0 "1=1") $(best_sql -1 2 "$week" "(submitted / 86400 + 3) / 7 = $week")"
for s in 0 1000 2000 3000 4000; do
  boards="$boards $(best_sql "$s" 0 0 "start = $s") $(best_sql "$s" 2 "$week" "start = $s AND (submitted / 86400 + 3) / 7 = $week")"
done
sql "$boards"
[[ $store == postgresql ]] && sql "VACUUM ANALYZE" >/dev/null
echo "runs and boards made by SQL in $(echo "$EPOCHREALTIME - $started" | bc -l | cut -c1-6) s;" \
  "$(sql 'SELECT count(*) FROM board_entries') board rows"
deep=$(sql "SELECT '50000.' || -minus_score || '.' || verified || '.' || run_id FROM board_entries
            WHERE start = -1 AND period = 0 AND period_key = 0
            ORDER BY minus_score, verified, run_id LIMIT 1 OFFSET 49999")

verdicts=0
measure() {
  local label=$1 program=$2
  echo
  echo "== $label"
  start_serve "$program"
  echo "| target | requests/s | p50 | p99 | serve's CPU per request | load average |"
  echo "|---|---|---|---|---|---|"
  load "/" /
  load "/, 50,000 rows deep" "/?after=$deep"
  load "/api/v1/board" /api/v1/board
  load "/api/v1/board?start=2000&period=week" "/api/v1/board?start=2000&period=week"
  load "/api/v1/board, 50,000 rows deep" "/api/v1/board?after=$deep"
  load "/api/v1/board?around=PLAYER, a random player each time" "players:/api/v1/board?around=|"
  load "/players/PLAYER, a random player each time" "players:/players/|"
  load "/api/v1/players/PLAYER, a random player each time" "players:/api/v1/players/|"
  local written
  written=$(sql "SELECT count(*) FROM runs")
  start_writer $((verdicts * 100000))
  verdicts=$((verdicts + 1))
  load "/ with 50 verdicts/s beside" /
  load "/api/v1/board, deep, with verdicts beside" "/api/v1/board?after=$deep"
  load "/players/PLAYER, random, with verdicts beside" "players:/players/|"
  stop_writer
  echo "verdicts written beside the reads: $(( $(sql "SELECT count(*) FROM runs") - written )) in $((3 * seconds)) s"
  health_under /api/v1/board
  health_under "/players/$key"
  echo "serve's memory: $(memory)"
  stop
}

[[ -n $before ]] && measure "before: $before" "$before"
measure "after: $board" "$board"
