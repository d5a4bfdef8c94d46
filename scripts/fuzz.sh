#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, ASan and UBSan in build-fuzz/ (only the libraries
# they need) and runs each for a given time on a seed corpus made from data/ and tests/.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]   fuzz each target (default 60 s; all targets)
#   bash scripts/fuzz.sh --smoke [BUILD_DIR]     run every target once over its seed corpus
#
# Targets: scene prefab controller prefs bindings console replay. A crash leaves its input in
# build-fuzz/crashes/TARGET/ and the script exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

smoke=0
if [ "${1:-}" = "--smoke" ]; then smoke=1; shift; fi
BUILD=${IRONYARD_FUZZ_BUILD:-$ROOT/build-fuzz}
if [ $smoke -eq 1 ] && [ -n "${1:-}" ]; then BUILD=$1; shift; fi
SECONDS_EACH=60
if [ $smoke -eq 0 ] && [[ "${1:-}" =~ ^[0-9]+$ ]]; then SECONDS_EACH=$1; shift; fi
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=(scene prefab controller prefs bindings console replay)

CXX_CLANG=$(command -v clang++-14 || command -v clang++ || true)
CC_CLANG=$(command -v clang-14 || command -v clang || true)
if [ -z "$CXX_CLANG" ]; then echo "fuzz: clang++ is not installed" >&2; exit 2; fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_CXX_COMPILER="$CXX_CLANG" -DCMAKE_C_COMPILER="$CC_CLANG" "${launcher[@]}" \
  -DIRONYARD_FUZZ=ON -DIRONYARD_TESTS=OFF -DIRONYARD_BENCH=OFF ${IRONYARD_CMAKE_FLAGS:-} >/dev/null
cmake --build "$BUILD" --target fuzz_targets -j "${IRONYARD_FUZZ_JOBS:-4}"

# Seeds: the files each reader meets in the game and the tests, copied so a run never adds to them.
seed() {
  local target=$1; shift
  local dir=$BUILD/corpus/$target
  mkdir -p "$dir"
  local f
  for f in "$@"; do [ -f "$f" ] && cp -f "$f" "$dir/seed-$(basename "$(dirname "$f")")-$(basename "$f")"; done
  return 0
}
shopt -s nullglob globstar
seed scene data/scenes/*.json tests/data/scenes/*.json tests/core/data/scenes/*.json
seed prefab data/prefabs/*.json tests/core/data/prefabs/*.json
seed controller data/anim/*.json data/anim/**/*.json
seed prefs tests/platform/fixtures/**/*.json
seed bindings data/input/*.json tests/input/**/*.json
seed console tests/scripts/**/*.console
seed replay fuzz/seeds/*.iyr
printf '%s\n' '{"format": 1, "values": {"UnlockedLevels": 3, "Difficulty": "Easy"}}' > "$BUILD/corpus/prefs/seed-minimal.json"

run_one() {
  local t=$1 bin=$BUILD/fuzz/fuzz_$1 dict=$ROOT/fuzz/json.dict rc=0
  [ -x "$bin" ] || { echo "fuzz: no target $t" >&2; return 2; }
  [ "$t" = console ] && dict=$ROOT/fuzz/console.dict
  mkdir -p "$BUILD/crashes/$t" "$BUILD/logs"
  local args=(-dict="$dict" -timeout=10 -rss_limit_mb=2048 -max_len=65536
              -artifact_prefix="$BUILD/crashes/$t/" -print_final_stats=1)
  if [ $smoke -eq 1 ]; then
    # Every seed once: a loader that crashes on a file we ship is caught in CI.
    "$bin" "${args[@]}" -runs=0 "$BUILD/corpus/$t" >"$BUILD/logs/$t.log" 2>&1 || rc=1
  else
    mkdir -p "$BUILD/found/$t"
    "$bin" "${args[@]}" -max_total_time="$SECONDS_EACH" "$BUILD/found/$t" "$BUILD/corpus/$t" \
      >"$BUILD/logs/$t.log" 2>&1 || rc=1
  fi
  [ $rc -eq 0 ] || tail -40 "$BUILD/logs/$t.log"
  local execs secs
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$BUILD/logs/$t.log")
  secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$BUILD/logs/$t.log")
  echo "fuzz_$t: ${execs:-?} execs in ${secs:-?} s$([ $rc -ne 0 ] && echo ' (FAILED: see '"$BUILD/crashes/$t"')')"
  return $rc
}

# IRONYARD_FUZZ_PARALLEL=1 runs the targets side by side, one core each.
status=0
pids=()
for t in "${TARGETS[@]}"; do
  if [ "${IRONYARD_FUZZ_PARALLEL:-0}" = 1 ]; then
    run_one "$t" &
    pids+=($!)
  else
    run_one "$t" || status=1
  fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
