#!/usr/bin/env bash
# Installs what is missing, builds, and starts the player (on the first
# sample game when no game is given).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
game="${1:-}"
if [ -z "$game" ]; then
  first="$here/games/meadow/meadow.qvg"
  game="$first"
fi
if [ -n "$game" ]; then
  exec "$here/build/quorvelin" "$(realpath "$game")"
fi
exec "$here/build/quorvelin"
