#!/usr/bin/env bash
# Builds the fuzzers with clang (ASan + UBSan + libFuzzer) in build-fuzz and
# runs each for the time given, one after another.
#
#   fuzz/run.sh [MINUTES|SECONDSs] [TARGET...]
#
# The time defaults to 5 minutes; "40s" means 40 seconds (test.sh runs the
# board's targets that long). TARGETs default to all six: record_file,
# input_script, state_json, sdl_assets, replay_file, http_request; only those
# named are built. New inputs that reach new code go to
# build-fuzz/corpus/TARGET (the seeds in fuzz/corpus/TARGET are only read);
# an input that crashes, hangs or trips a sanitizer is written to
# build-fuzz/crashes/TARGET/ and the script ends with status 1. Extra libFuzzer
# flags can be given in FUZZ_FLAGS, e.g. FUZZ_FLAGS="-fork=2" to use two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
# The board's libraries for http_request.
source scripts/setup.sh clang libclang-rt-14-dev libboost-dev libsqlite3-dev libicu-dev libpqxx-dev libseccomp-dev

time=${1:-5}
shift || true
if [[ $time == *s ]]; then seconds=${time%s}; else seconds=$((time * 60)); fi
targets=("$@")
((${#targets[@]})) || targets=(record_file input_script state_json sdl_assets replay_file http_request)

CXX=clang++ CC=clang cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANET_FUZZ=ON \
  -DCORVANET_SANITIZE=ON -DCORVANET_TESTS=OFF -DCORVANET_BOARD=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/%/_fuzzer}"

# SDL runs on its invisible drivers unless told otherwise.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# The targets' scratch folders, removed however the runs end.
scratch_base=/dev/shm
[[ -d $scratch_base && -w $scratch_base ]] || scratch_base=${TMPDIR:-/tmp}
CORVANET_FUZZ_SCRATCH=$(mktemp -d "$scratch_base/corvanet-fuzz.XXXXXX")
export CORVANET_FUZZ_SCRATCH
trap 'rm -rf "$CORVANET_FUZZ_SCRATCH"' EXIT

status=0
summary=()
for target in "${targets[@]}"; do
  work=build-fuzz/corpus/$target
  crashes=build-fuzz/crashes/$target
  mkdir -p "$work" "$crashes"
  # Absolute paths: some targets work in a scratch folder of their own.
  seeds=("$PWD/fuzz/corpus/$target")
  flags=(-max_total_time=$seconds -print_final_stats=1 -timeout=20
         -artifact_prefix="$PWD/$crashes/")
  [[ -f fuzz/$target.dict ]] && flags+=(-dict="$PWD/fuzz/$target.dict")
  lsan=""
  [[ -f fuzz/$target.lsan.supp ]] && lsan="suppressions=$PWD/fuzz/$target.lsan.supp"
  # SDL allocates whatever size a WAV chunk header declares before reading
  # it: gigabytes for a damaged header, never touched, so harmless to the game
  # (docs/reliability.md). Memory actually used still stops at 2 GB.
  [[ $target == sdl_assets ]] && flags+=(-malloc_limit_mb=16384)
  log=build-fuzz/$target.log
  echo "== $target: $seconds s (log: $log)"
  # shellcheck disable=SC2086
  if LSAN_OPTIONS=$lsan build-fuzz/fuzz/"$target"_fuzzer "${flags[@]}" ${FUZZ_FLAGS:-} "$PWD/$work" \
      "${seeds[@]}" >"$log" 2>&1; then
    result=ok
  else
    result="FAILED (see $log and $crashes)"
    status=1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)
  summary+=("$target: ${runs:-?} inputs run, corpus $(find "$work" -type f | wc -l) files, $result")
done
printf '%s\n' "${summary[@]}"
exit $status
