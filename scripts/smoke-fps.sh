#!/usr/bin/env bash
# Frames per second of a smoke run of the TIM viewer on the synthetic test
# disc, rendered through SDL's offscreen driver:
#   bash scripts/smoke-fps.sh [BUILD_DIR] [FRAMES]
# BUILD_DIR defaults to build/dev (configured already), FRAMES to 1000.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/dev}"
frames="${2:-1000}"

cmake --build "$build" -j4 --target kq-game-testdisc make_test_disc >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/tools/make_test_disc" "$work/test-disc.bin" >/dev/null
echo 'disc_image = "test-disc.bin"' >"$work/kq.test.toml"

start=$(date +%s.%N)
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  "$build/bin/kq-game-testdisc" --config "$work/kq.test.toml" --tim /ETCNA/TITLE256.TIM --smoke "$frames" >/dev/null
end=$(date +%s.%N)
awk -v f="$frames" -v s="$start" -v e="$end" \
  'BEGIN { t = e - s; printf "%d frames in %.2f s: %.1f frames per second\n", f, t, f / t }'
