#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the game and runs it; every argument
# is passed to the game (for example --help). The build type is the one the
# test command builds with warnings as errors, so this build is warning-free.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build/release" -j "$(nproc)" --target kq-game
exec "$root/build/release/bin/kq-game" "$@"
