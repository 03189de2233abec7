#!/usr/bin/env bash
# Installs what is missing, builds, and starts the player (on the first
# sample game when no game is given).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
# The player and the files beside it first: the whole test suite takes several times as long.
QV_TARGETS="quorvelin system_files translations" "$here/scripts/build.sh"
game="${1:-$here/games/meadow/meadow.qvg}"
exec "$here/build/quorvelin" "$(realpath "$game")"
