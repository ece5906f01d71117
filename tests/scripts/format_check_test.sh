#!/usr/bin/env bash
# scripts/format.sh --check passes a file in the house format and fails,
# naming the file, once one line of it gains a stray indent.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$root/src/base/error.hpp" "$work/good.hpp"
out=$(bash "$root/scripts/format.sh" --check "$work/good.hpp" 2>&1)
if [ $? -ne 0 ]; then
  echo "a file in the house format was refused: $out"
  exit 1
fi

# One stray indent on the line that opens the namespace.
sed '0,/^namespace /s//   namespace /' "$root/src/base/error.hpp" > "$work/stray.hpp"
if cmp -s "$work/good.hpp" "$work/stray.hpp"; then
  echo "the fixture did not change"
  exit 1
fi
out=$(bash "$root/scripts/format.sh" --check "$work/stray.hpp" 2>&1)
status=$?
if [ $status -ne 1 ]; then
  echo "a stray indent gave exit code $status: $out"
  exit 1
fi
case "$out" in
  *"not in the house format: $work/stray.hpp"*) ;;
  *) echo "the report does not name the file: $out"; exit 1 ;;
esac
echo "format check: passes the house format, names the file with a stray indent"
