#!/usr/bin/env bash
# The frames around a lost game sent to a score board, in the real game on a
# private Xvfb: the same keys as measure_transitions.sh (a game started, quit,
# started at rank 2000 and lost, the game-over screen left), played once with
# no board and once with a board of its own on 127.0.0.1 (corvanet-board on
# SQLite, from the same build folder) set in [board]. The lost game's frame
# puts its replay in the outbox and hands it to the sending thread; the
# sending, the board's verdict and its rank arrive on the game-over screen.
# Printed per setting: the longest frame and the most CPU time of the game's
# thread in one frame, at the loss, on leaving the game-over screen, and
# elsewhere; and whether the run reached the board.
#
# Usage: bench/measure_submit.sh [BUILD_DIR] [RUNS]   (build, 3)
source "$(dirname "${BASH_SOURCE[0]}")/probe_session.sh"
runs=${2:-3}
board_program=$build_dir/src/board/corvanet-board
if [[ ! -x $board_program ]]; then
  echo "missing $board_program: configure with -DCORVANET_BOARD=ON" >&2
  exit 2
fi

board_pid=
stop_board() {
  if [[ -n $board_pid ]]; then kill "$board_pid" 2>/dev/null || true; wait "$board_pid" 2>/dev/null || true; fi
  board_pid=
}
trap 'stop_board; cleanup' EXIT

# A port nothing listens on yet, and the board on it once it answers.
start_board() {
  local port
  for _ in $(seq 20); do
    port=$((20000 + RANDOM % 20000))
    "$board_program" serve --db "sqlite:$work/board-$port.db" --listen "127.0.0.1:$port" --verifiers 1 \
      >"$work/board.log" 2>&1 &
    board_pid=$!
    for _ in $(seq 100); do
      if curl -fs "http://127.0.0.1:$port/healthz" >/dev/null; then
        board_url=http://127.0.0.1:$port
        return 0
      fi
      kill -0 "$board_pid" 2>/dev/null || break
      sleep 0.05
    done
    stop_board
  done
  echo "the board did not start" >&2
  exit 2
}

names=(game_over_jingle leave_game_over elsewhere)
for setting in none board; do
  declare -A walls=() cpus=()
  for run in $(seq "$runs"); do
    out=$work/submit-$setting-$run.txt
    rm -rf "$work"/$'\xE3\x83\xAC\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x89.txt' "$work/replays" "$work/config" "$work/home"
    mkdir -p "$work/config/corvanet"
    if [[ $setting == board ]]; then
      start_board
      printf '[board]\nurl = "%s"\n' "$board_url" >"$work/config/corvanet/settings.toml"
    fi
    (
      cd "$work"
      XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/home CORVANET_PROBE_OUT=$out \
        CORVANET_PROBE_TRANSITIONS=1 LD_PRELOAD="$probe" "$game"
    )
    reached=-
    if [[ $setting == board ]]; then
      id=$(sha=$(b2sum -l 128 "$work/replays/last.replay") && echo "${sha%% *}")
      reached=$(curl -fs "$board_url/api/v1/runs/$id" | sed -n 's/.*"status":"\([a-z]*\)".*/\1/p')
      reached=${reached:-missing}
      stop_board
    fi
    line="$setting, run $run, longest frame / most CPU in a frame (ms):"
    for name in "${names[@]}"; do
      wall=$(probe_value "$out" "longest_frame_ms_$name")
      cpu=$(probe_value "$out" "most_cpu_ms_$name")
      line+=" $name $wall / ${cpu:--},"
      walls[$name]+="$wall"$'\n'
      cpus[$name]+="${cpu:-0}"$'\n'
    done
    echo "${line%,}; on the board: $reached"
  done
  line="$setting, median of $runs runs (ms):"
  for name in "${names[@]}"; do
    line+=" $name $(printf '%s' "${walls[$name]}" | median) / $(printf '%s' "${cpus[$name]}" | median),"
  done
  echo "${line%,}"
done
