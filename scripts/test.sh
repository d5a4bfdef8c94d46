#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${IRONYARD_CMAKE_FLAGS:-} >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
