#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the game need.
# Safe to run again: packages already present are left as they are.
# With --fuzz it also installs libFuzzer for the fuzz targets (README.md).
set -euo pipefail

packages=(
  g++ cmake ninja-build pkgconf git
  libsdl2-dev libepoxy-dev libglm-dev nlohmann-json3-dev libtomlplusplus-dev
  libfmt-dev libssl-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev
  libgl1-mesa-dri libegl1 libegl-mesa0
  xvfb xauth xfonts-base zenity
  xorriso ffmpeg python3
  clang-format
)
# libFuzzer for the fuzz targets, only when asked for: bash scripts/install-deps.sh --fuzz
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
