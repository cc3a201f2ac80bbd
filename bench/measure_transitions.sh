#!/usr/bin/env bash
# The frames around the moments a tune starts or stops, in the real game on a
# private Xvfb: a game started from the title, quit from its pause, started
# again and lost (the game-over jingle starts), and the game-over screen left.
# The probe (CORVANET_PROBE_TRANSITIONS) presses the keys frame by frame and
# reports, within 30 frames of each moment, the longest frame-to-frame time
# and the most CPU time the game's thread spent on one frame (its own work,
# which a busy machine cannot stretch as it stretches wall time). The game paces itself to
# 16.7 ms a frame, so anything much above that is a hitch; "elsewhere" is the
# longest of the frames near no moment, what the machine itself adds.
#
# Usage: bench/measure_transitions.sh [BUILD_DIR] [RUNS]   (build, 3)
source "$(dirname "${BASH_SOURCE[0]}")/probe_session.sh"
runs=${2:-3}

names=(start_from_title quit_from_pause start_at_rank_2000 game_over_jingle leave_game_over
       after_first_second elsewhere)
declare -A all cpus
for run in $(seq "$runs"); do
  out=$work/transitions-$run.txt
  rm -f "$work"/$'\xE3\x83\xAC\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x89.txt'
  (
    cd "$work"
    CORVANET_PROBE_OUT=$out CORVANET_PROBE_TRANSITIONS=1 LD_PRELOAD="$probe" "$game"
    if [[ -n ${CORVANET_PROBE_KEEP:-} ]]; then cp "$out" "$CORVANET_PROBE_KEEP-$run.txt"; fi
  )
  line="run $run, longest frame / most CPU in a frame (ms):"
  for name in "${names[@]}"; do
    wall=$(probe_value "$out" "longest_frame_ms_$name")
    cpu=$(probe_value "$out" "most_cpu_ms_$name")
    line+=" $name $wall / ${cpu:--},"
    all[$name]+="$wall"$'\n'
    cpus[$name]+="${cpu:-0}"$'\n'
  done
  echo "${line%,}"
done
line="median of $runs runs (ms):"
for name in "${names[@]}"; do
  cpu=-
  [[ $name == after_first_second ]] || cpu=$(printf '%s' "${cpus[$name]}" | median)
  line+=" $name $(printf '%s' "${all[$name]}" | median) / $cpu,"
done
echo "${line%,}"
