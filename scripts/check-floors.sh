#!/usr/bin/env bash
# The house's arrows: each floor includes only the floors below it, the logic
# library stays free of SDL, OpenGL and C file streams, and the disc-format
# folder of the logic library reads no other folder of it. Prints each
# offending line and fails.
set -uo pipefail
cd "$(dirname "$0")/.."

bad=0
report() {  # report TITLE PATTERN PATHS...
  local title=$1 pattern=$2
  shift 2
  local hits
  hits=$(grep -rnE "$pattern" "$@" 2>/dev/null)
  if [ -n "$hits" ]; then
    echo "$title:"
    echo "$hits"
    bad=1
  fi
}

report "src/base uses a floor above it" '#include "(engine|disc|formats|game|layouts)/' src/base
report "src/engine uses a floor above it" '#include "(disc|formats|game|layouts)/' src/engine
report "src/disc uses a floor above it" '#include "(engine|formats|game|layouts)/' src/disc
report "src/formats uses a floor above it" '#include "(engine|game|layouts)/' src/formats
report "src/formats calls SDL, OpenGL or C file streams" '\bSDL_|#include <SDL|#include <epoxy|\bgl[A-Z][a-zA-Z]*\(|\bfopen\(' src/formats
psx_hits=$(grep -rn '#include "formats/' src/formats/psx | grep -v '#include "formats/psx/')
if [ -n "$psx_hits" ]; then
  echo "src/formats/psx reads another folder of src/formats:"
  echo "$psx_hits"
  bad=1
fi

if [ "$bad" -ne 0 ]; then
  echo "check-floors.sh: the lines above break the house's floors (ARCHITECTURE)" >&2
  exit 1
fi
echo "check-floors.sh: every floor reads only the floors below it"
