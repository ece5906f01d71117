#!/usr/bin/env bash
# Frames per second, CPU time a frame and peak memory of smoke runs on the
# synthetic test disc, rendered through SDL's offscreen driver: the TIM
# viewer, the map viewer, the field scene (map 15 with its NPCs) and the
# title chain (the landing, no movies):
#   bash scripts/smoke-fps.sh [BUILD_DIR] [FRAMES]
# BUILD_DIR defaults to build/dev (configured already), FRAMES to 5000. The
# CPU time is the user and system time of the whole run in all its threads
# (Mesa's software rasteriser runs its own), start-up included, divided by the
# frame count; the peak memory is the run's own maximum resident set size
# (its resource usage, as the kernel counts it). LP_NUM_THREADS sets the
# rasteriser's thread count. The goals: 300 frames a second and 150 MB.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/dev}"
frames="${2:-5000}"

cmake --build "$build" -j4 --target kq-game-testdisc make_test_disc >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/tools/make_test_disc" "$work/test-disc.bin" >/dev/null
echo 'disc_image = "test-disc.bin"' >"$work/kq.test.toml"

run() {
  local name="$1"
  shift
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy python3 - "$name" "$frames" \
    "$build/bin/kq-game-testdisc" --config "$work/kq.test.toml" --save-file "$work/slot1.json" "$@" \
    --smoke "$frames" <<'PY'
import resource, subprocess, sys, time
name, frames, command = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
start = time.monotonic()
done = subprocess.run(command, stdout=subprocess.DEVNULL)
wall = time.monotonic() - start
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
if done.returncode != 0:
    sys.exit(f"{name}: the run failed with exit code {done.returncode}")
print(f"{name}: {frames} frames in {wall:.2f} s: {frames / wall:.1f} frames per second, "
      f"{1000 * (usage.ru_utime + usage.ru_stime) / frames:.2f} ms of CPU a frame "
      f"(user {usage.ru_utime:.2f} s, system {usage.ru_stime:.2f} s), peak RSS {usage.ru_maxrss / 1024:.0f} MB")
PY
}

run "TIM viewer" --tim /ETCNA/TITLE256.TIM
run "map viewer" --map-id 15
run "field scene" --scene 15 --npcs
run "title chain" --no-movies
