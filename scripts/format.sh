#!/usr/bin/env bash
# Formats every C++ file of the project in the house format (.clang-format).
#   bash scripts/format.sh            rewrite the files in place
#   bash scripts/format.sh --check    change nothing; list each file that is not
#                                     in the house format and fail
# Files may be named after the flag; by default every tracked .cpp and .hpp.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi

tool=""
for candidate in clang-format clang-format-14; do
  if command -v "$candidate" >/dev/null 2>&1; then tool="$candidate"; break; fi
done
if [ -z "$tool" ]; then
  echo "format.sh: clang-format is not installed (bash scripts/install-deps.sh installs it)" >&2
  exit 2
fi

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.hpp')
fi

if [ "$check" -eq 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -r -n 50 "$tool" -i --style="file:$root/.clang-format"
  exit 0
fi

bad=0
for f in "${files[@]}"; do
  if ! "$tool" --style="file:$root/.clang-format" "$f" | cmp -s - "$f"; then
    echo "not in the house format: $f (bash scripts/format.sh $f)"
    bad=1
  fi
done
if [ "$bad" -ne 0 ]; then
  echo "format.sh: files above need bash scripts/format.sh" >&2
  exit 1
fi
echo "format.sh: every file is in the house format"
