# Sourced by the measuring scripts: the build to measure, the game to start,
# and a private Xvfb display that goes away with the script.
# Sets: here, build, screen, game, work, DISPLAY; kills $pid (if set) and the display at exit.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QV_BUILD_DIR:-$here/build-bench}"
screen="${QV_SCREEN:-1920x1080x24}"
game="${1:-$here/games/meadow/meadow.qvg}"
[ "$game" = "-" ] && game=""
[ -n "$game" ] && game="$(realpath "$game")"

if [ ! -x "$build/quorvelin" ]; then
  QV_BUILD_DIR="$build" "$here/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release
fi

work="$(mktemp -d)"
xvfb_pid="" pid=""
cleanup() {
  [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own, numbered by the server.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
export GSETTINGS_BACKEND=memory
