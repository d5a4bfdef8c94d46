#!/usr/bin/env bash
# Plays the recorded playthroughs (tests/scripts/levels) live and pins each one's end state hash in
# the .hash file beside it. Run it after a change that is meant to alter play, look at what the
# tests said before, and commit the new pins with the change. With names (level2_win ...) only
# those; the game must be built in build/ (or $IRONYARD_BUILD).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${IRONYARD_BUILD:-build}"
dir=tests/scripts/levels
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$dir"/level*_win.console "$dir"/level*_lose.console; do
    [ -e "$f" ] && names+=("$(basename "$f" .console)")
  done
fi
for name in "${names[@]}"; do
  cmake -DIY="$build/app/ironyard" -DP="$out" -DS="$dir" -DNAME="$name" -DPIN=ON -P "$dir/record.cmake"
done
