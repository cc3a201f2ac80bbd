#!/usr/bin/env bash
# The real game beside a peer in one run, on one private Xvfb, as a player
# meets them: time from exec to the window, CPU on the title, then a game
# started with keys (xdotool) and a fixed window of play with keys held and
# released the whole time. CPU is the process's utime + stime from
# /proc/PID/stat (every thread: drawing, mixer, synthesiser) per second of
# wall time; peak RSS is VmHWM from /proc/PID/status at the end of play.
# SDL's dummy audio driver: the mixer and the synthesiser still run in real
# time, nothing is heard.
#
# When Debian's kobodeluxe (/usr/games/kobodl) is installed it is measured
# the same way in the same run, and the ratios are printed (Corvanet / peer).
#
# CORVANET_PEERS_SHOTS=FOLDER saves each program's screen at the end of play.
#
# Usage: bench/measure_peers.sh [BUILD_DIR] [RUNS] [PLAY_SECONDS]   (build, 3, 20)
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=$(cd "${1:-$source_dir/build}" && pwd)
runs=${2:-3}
play_seconds=${3:-20}
title_seconds=5
ticks=$(getconf CLK_TCK)
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "needs $tool (Debian: xvfb, xdotool)" >&2; exit 2; }
done
[[ -x $build_dir/corvanet ]] || { echo "missing $build_dir/corvanet" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
  if [[ -n $game_pid ]]; then kill -9 "$game_pid" 2>/dev/null || true; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 2; }
export DISPLAY=:$(cat "$work/display")

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hwm_kb() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
now() { date +%s.%N; }

# The keys of one program: how a game starts from its title, the fire key,
# and the window's title to wait for.
declare -A start_keys fire_key window_name command_line
command_line[corvanet]="$build_dir/corvanet"
window_name[corvanet]="^Corvanet"
start_keys[corvanet]="keydown Right key z keyup Right"  # Z with Right held: a game at rank 3000
fire_key[corvanet]=z
command_line[kobodeluxe]="/usr/games/kobodl"
window_name[kobodeluxe]="Kobo Deluxe"
start_keys[kobodeluxe]="key Return sleep 1 key Return"
fire_key[kobodeluxe]=Control_L

# A player's hands for SECONDS: charge or fire for 1.1 s, let go for 0.15 s,
# drifting up and down, the same script for every program.
play_keys() {
  local fire=$1 seconds=$2 end
  end=$(echo "$(now) + $seconds" | bc)
  local round=0
  while (( $(echo "$(now) < $end" | bc) )); do
    local arrow=Up
    (( round % 2 )) && arrow=Down
    xdotool keydown "$arrow" keydown "$fire" sleep 0.55 keyup "$arrow" sleep 0.55 keyup "$fire" sleep 0.15
    round=$((round + 1))
  done
}

# One run of one program: prints "start title_cpu play_cpu peak_kb".
measure() {
  local name=$1 folder=$work/$1
  rm -rf "$folder"
  mkdir -p "$folder"
  ln -s "$source_dir/data" "$folder/data"
  local launched
  launched=$(now)
  (cd "$folder" && HOME=$folder SDL_AUDIODRIVER=dummy exec ${command_line[$name]} >/dev/null 2>&1) &
  game_pid=$!
  local window=
  local give_up
  give_up=$(echo "$launched + 15" | bc)
  while (( $(echo "$(now) < $give_up" | bc) )); do
    window=$(xdotool search --name "${window_name[$name]}" 2>/dev/null | head -1) && [[ -n $window ]] && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.005
  done
  local started
  started=$(echo "$(now) - $launched" | bc)
  if [[ -z $window ]]; then
    echo "$name: no window within 15 s" >&2
    kill -9 "$game_pid" 2>/dev/null || true
    game_pid=
    return 1
  fi
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  sleep 1  # what the program sets up after its window opens
  local t0 c0 t1 c1
  t0=$(now); c0=$(cpu_ticks "$game_pid")
  sleep "$title_seconds"
  t1=$(now); c1=$(cpu_ticks "$game_pid")
  local title_cpu
  title_cpu=$(echo "scale=4; ($c1 - $c0) / $ticks / ($t1 - $t0)" | bc)
  # shellcheck disable=SC2086
  xdotool ${start_keys[$name]}
  sleep 2  # the game's first frames and its tune's first notes
  t0=$(now); c0=$(cpu_ticks "$game_pid")
  play_keys "${fire_key[$name]}" "$play_seconds"
  t1=$(now); c1=$(cpu_ticks "$game_pid")
  local play_cpu peak
  play_cpu=$(echo "scale=4; ($c1 - $c0) / $ticks / ($t1 - $t0)" | bc)
  peak=$(hwm_kb "$game_pid")
  if [[ -n ${CORVANET_PEERS_SHOTS:-} ]]; then  # to see that play was reached
    import -window root "$CORVANET_PEERS_SHOTS/$name.png" 2>/dev/null || true
  fi
  kill "$game_pid" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=
  echo "$started $title_cpu $play_cpu $peak"
}

programs=(corvanet)
[[ -x /usr/games/kobodl ]] && programs+=(kobodeluxe)
declare -A result
for run in $(seq "$runs"); do
  for name in "${programs[@]}"; do  # side by side, run by run, so both meet the same load
    line=$(measure "$name") || continue
    printf '%-10s run %d: start to window %.3f s, CPU on the title %s, CPU in play %s, peak RSS %.1f MB\n' \
      "$name" "$run" $(echo "$line" | awk '{ print $1 }') $(echo "$line" | awk '{ print $2, $3 }') \
      "$(echo "$line" | awk '{ print $4 / 1024 }')"
    result[$name]+="$line"$'\n'
  done
done

column() { printf '%s' "${result[$1]}" | awk -v c="$2" 'NF { print $c }' | median; }
echo
printf '%-10s %16s %14s %12s %14s\n' program start_s title_cpu play_cpu peak_rss_MB
for name in "${programs[@]}"; do
  printf '%-10s %16s %14s %12s %14.1f\n' "$name" "$(column "$name" 1)" "$(column "$name" 2)" \
    "$(column "$name" 3)" "$(echo "$(column "$name" 4) / 1024" | bc -l)"
done
if [[ ${#programs[@]} -gt 1 ]]; then
  ratio() { echo "scale=3; $(column corvanet "$1") / $(column kobodeluxe "$1")" | bc; }
  printf '%-10s %16s %14s %12s %14s\n' "ratio" "$(ratio 1)" "$(ratio 2)" "$(ratio 3)" "$(ratio 4)"
  echo "(medians of $runs runs; ratio = corvanet / kobodeluxe, below 1 is lighter)"
fi
