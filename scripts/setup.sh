#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test Ironyard.
# Idempotent and quiet when everything is already there.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  libbullet-dev librecast-dev
  libsdl2-dev libepoxy-dev libglm-dev
  nlohmann-json3-dev libspdlog-dev libstb-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri xdg-utils
  python3
)

# CI adds what only it needs (the fuzzers' clang) through IRONYARD_EXTRA_PACKAGES.
read -r -a extra <<< "${IRONYARD_EXTRA_PACKAGES:-}"
PACKAGES+=("${extra[@]}")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
