#!/usr/bin/env bash
# The frames around a lost game sent to a score board, in the real game on a
# private Xvfb, played once with no board and once with a board of its own on
# 127.0.0.1 (corvanet-board on SQLite, from the same build folder) set in
# [board]. Keys go in through xdotool as a player's would: Up with Z starts a
# game at rank 2000, Z held so the angel never shoots, until the last life
# goes. That frame puts the replay in the outbox and hands it to the sending
# thread; the sending, the board's re-play and the rank then arrive while the
# game-over screen shows. The probe (CORVANET_PROBE_TRANSITIONS) times every
# present and reports the longest frame and the most CPU time of the game's
# thread in one frame: over the 30 frames from the loss ("lost"), over the 30
# frames five seconds later ("game_over", the board's answer long in), over
# every frame after the first second ("whole run"), and over the frames near
# no moment ("elsewhere"); then it ends the game.
#
# Usage: bench/measure_submit.sh [BUILD_DIR] [RUNS]   (build, 3)
source "$(dirname "${BASH_SOURCE[0]}")/probe_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/board_up.sh"
runs=${2:-3}
board_program=$build_dir/corvanet-board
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
    if board_up "$port" "$board_pid" 100; then
      board_url=http://127.0.0.1:$port
      return 0
    fi
    stop_board
  done
  echo "the board did not start" >&2
  exit 2
}

# The game's window given the keyboard, the loss played, and the game waited for.
play_and_lose() {
  local window=""
  for _ in $(seq 200); do
    window=$(xdotool search --name 'Corvanet' 2>/dev/null | head -n1 || true)
    [[ -n $window ]] && break
    sleep 0.05
  done
  [[ -n $window ]] || { echo "no game window" >&2; return 1; }
  xdotool windowfocus --sync "$window"
  sleep 8  # past the frames the probe keeps for moments of its own
  xdotool keydown Up
  sleep 0.2
  xdotool keydown z
  sleep 1
  xdotool keyup Up
  for _ in $(seq 2400); do
    [[ -e $work/$'\xE3\x83\xAC\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x89.txt' ]] && break
    sleep 0.05
  done
  xdotool keyup z
}

names=(game_over_jingle leave_game_over after_first_second elsewhere)
shown=(lost game_over "whole run" elsewhere)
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
        CORVANET_PROBE_TRANSITIONS=1 LD_PRELOAD="$probe" "$game" &
      game_pid=$!
      play_and_lose
      wait "$game_pid" || true
    )
    reached=-
    if [[ $setting == board ]]; then
      id=$(b2sum -l 128 "$work/replays/last.replay" | cut -d' ' -f1)
      reached=$(curl -fs "$board_url/api/v1/runs/$id" | sed -n 's/.*"status":"\([a-z]*\)".*/\1/p')
      reached=${reached:-missing}
      stop_board
    fi
    line="$setting, run $run, longest frame / most CPU in a frame (ms):"
    for i in "${!names[@]}"; do
      name=${names[$i]}
      wall=$(probe_value "$out" "longest_frame_ms_$name")
      cpu=$(probe_value "$out" "most_cpu_ms_$name")
      line+=" ${shown[$i]} $wall / ${cpu:--},"
      walls[$name]+="$wall"$'\n'
      cpus[$name]+="${cpu:-0}"$'\n'
    done
    echo "${line%,}; on the board: $reached"
  done
  line="$setting, median of $runs runs (ms):"
  for i in "${!names[@]}"; do
    name=${names[$i]}
    cpu=-
    [[ $name == after_first_second ]] || cpu=$(printf '%s' "${cpus[$name]}" | median)
    line+=" ${shown[$i]} $(printf '%s' "${walls[$name]}" | median) / $cpu,"
  done
  echo "${line%,}"
done
