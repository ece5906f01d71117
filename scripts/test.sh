#!/usr/bin/env bash
# Sets up a fresh Debian machine, checks the house format and floors, builds
# everything and runs every test: once in an optimised build with warnings as
# errors (the build type of scripts/run.sh), once under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

echo "== house checks"
bash scripts/format.sh --check
bash scripts/check-floors.sh

export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
jobs=$(nproc)

# Runs the tests of a build; tests that fail are run once more, a few at a
# time, and only a second failure fails the run. The built program's runs
# share the machine's software renderer with every other test, and a loaded
# machine has ended such a run from outside the program; both attempts stay
# in the log.
run_tests() {
    local dir=$1 timeout=$2
    if ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout "$timeout"; then return 0; fi
    echo "== running the failed tests of $dir again, two at a time"
    ctest --test-dir "$dir" --rerun-failed --output-on-failure -j 2 --timeout "$timeout"
}

echo "== optimised build"
cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKQ_WERROR=ON
cmake --build build/ci -j "$jobs"
run_tests build/ci 600

echo "== sanitizer build"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKQ_SANITIZE=ON -DKQ_WERROR=ON -DKQ_BUILD_BENCH=OFF
cmake --build build/sanitize -j "$jobs"
# The sanitizer runtime's tracking of dynamic thread-local storage misreads
# the C library's (a bogus range that crashes the leak check's tracer at exit
# in some runs of the built program); the leak check does without it.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
run_tests build/sanitize 900

echo "== all tests passed"
