#!/usr/bin/env bash
# Pacing, CPU and memory of the real game in play, on a private Xvfb: the probe
# starts a game at rank 3000, keeps charging, firing and moving, and after one
# second of warm-up times SECONDS of frames. Steps per second should be 60;
# CPU is the whole process (all its threads, the mixer and the MIDI
# synthesiser included) per second of play; peak RSS comes from /usr/bin/time.
#
# Usage: bench/measure_pacing.sh [BUILD_DIR] [RUNS] [SECONDS]   (build, 3, 10)
source "$(dirname "${BASH_SOURCE[0]}")/probe_session.sh"
runs=${2:-3}
seconds=${3:-10}

rates=()
cpus=()
rss=()
for run in $(seq "$runs"); do
  out=$work/pacing-$run.txt
  (
    cd "$work"
    export CORVANET_PROBE_OUT=$out CORVANET_PROBE_SECONDS=$seconds CORVANET_PROBE_PLAY=1
    /usr/bin/time -f 'time_peak_rss_kb %M' -a -o "$out" env LD_PRELOAD="$probe" "$game"
  )
  rate=$(probe_value "$out" steps_per_second)
  cpu=$(probe_value "$out" cpu_per_second_of_play)
  peak=$(probe_value "$out" time_peak_rss_kb)
  printf 'run %d: %s steps/s over %s s (%s frames, longest %s ms), CPU %s s per s of play, peak RSS %s KiB, renderer %s; longest warm-up frame (the game starts in it) %s ms\n' \
    "$run" "$rate" "$(probe_value "$out" window_seconds)" "$(probe_value "$out" window_frames)" \
    "$(probe_value "$out" longest_frame_ms)" "$cpu" "$peak" "$(probe_value "$out" renderer)" \
    "$(probe_value "$out" warmup_longest_frame_ms)"
  rates+=("$rate")
  cpus+=("$cpu")
  rss+=("$peak")
done
printf 'median of %d runs: %s steps/s, CPU %s s per s of play, peak RSS %s KiB\n' "$runs" \
  "$(printf '%s\n' "${rates[@]}" | median)" "$(printf '%s\n' "${cpus[@]}" | median)" \
  "$(printf '%s\n' "${rss[@]}" | median)"
