#!/usr/bin/env bash
# Builds the game and its tests with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/
# and runs every test there: any invalid memory access, leak or undefined behaviour fails the run.
# CI runs it after the plain test run; a developer can run it the same way.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIRONYARD_SANITIZE=ON \
  -DIRONYARD_BENCH=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  ${IRONYARD_CMAKE_FLAGS:-} >/dev/null
cmake --build build-asan
# Should a run load the system's GL, window or sound libraries, the allocations they keep for the
# life of the process are theirs, not ours. (The windowed tests, whose GL driver is unloaded before
# the report, skip the leak check altogether: see cmake/WindowedTests.cmake.)
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The levels' windowed replays are left out here: they run the same game code as their headless
# replays, which run here, and draw with the renderer the other windowed tests cover here; under the
# sanitizers they would cost most of the run on a small machine.
ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -E '^levels\..*\.windowed$'

