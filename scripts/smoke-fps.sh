#!/usr/bin/env bash
# Frames per second and CPU time a frame of smoke runs of the TIM viewer and
# the map viewer on the synthetic test disc, rendered through SDL's offscreen
# driver:
#   bash scripts/smoke-fps.sh [BUILD_DIR] [FRAMES]
# BUILD_DIR defaults to build/dev (configured already), FRAMES to 1000. The
# CPU time is the user and system time of the whole run in all its threads
# (Mesa's software rasteriser runs its own), start-up included, divided by the
# frame count. LP_NUM_THREADS sets the rasteriser's thread count.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/dev}"
frames="${2:-1000}"

cmake --build "$build" -j4 --target kq-game-testdisc make_test_disc >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/tools/make_test_disc" "$work/test-disc.bin" >/dev/null
echo 'disc_image = "test-disc.bin"' >"$work/kq.test.toml"

run() {
  local name="$1"
  shift
  local TIMEFORMAT='%R %U %S'
  local times
  times=$({ time SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$build/bin/kq-game-testdisc" --config "$work/kq.test.toml" "$@" --smoke "$frames" >/dev/null; } 2>&1)
  awk -v name="$name" -v f="$frames" -v t="$times" 'BEGIN {
    split(t, v, " ")
    printf "%s: %d frames in %.2f s: %.1f frames per second, %.2f ms of CPU a frame (user %.2f s, system %.2f s)\n",
      name, f, v[1], f / v[1], 1000 * (v[2] + v[3]) / f, v[2], v[3]
  }'
}

run "TIM viewer" --tim /ETCNA/TITLE256.TIM
run "map viewer" --map-id 15
