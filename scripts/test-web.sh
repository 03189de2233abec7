#!/usr/bin/env bash
# The web build's tests: builds it (scripts/build-web.sh), checks that the replay tool for Node
# prints what the native one prints for the recorded sessions, then serves the site on
# 127.0.0.1 and drives the page in Debian's headless chromium (web/test/run.mjs), then gives it
# the desktop's hostile files (web/test/hostile.mjs).
# QV_WEB_SHOTS=DIR keeps the page's screenshots there.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build-web"
. "$here/scripts/web-common.sh"

"$here/scripts/install-deps.sh" --web
"$here/scripts/build-web.sh"
[ -x "$here/build/quorvelin-replay" ] && [ -x "$here/build/quorvelin" ] && [ -x "$here/build/tests/hostile_uploads" ] ||
  "$here/scripts/build.sh"
(cd "$here/web" && npm ci --no-audit --no-fund --silent)

# The Node tool against the native one, byte for byte, on every recorded session.
node_tool="node $build/cmake/quorvelin-replay.js"
for args in "$here"/tests/recordings/*.args; do
  mkdir -p "$work/native" "$work/node"
  (cd "$here" && build/quorvelin-replay --program-dir "$work/native" --state all --log "$args") > "$work/native.out"
  (cd "$here" && $node_tool --program-dir "$work/node" --state all --log "$args") > "$work/node.out"
  sed -i "s|$work/native|<program>|g" "$work/native.out"
  sed -i "s|$work/node|<program>|g" "$work/node.out"
  if ! cmp -s "$work/native.out" "$work/node.out"; then
    echo "FAILED the Node replay tool departs from the native one on $(basename "$args"):" >&2
    diff "$work/native.out" "$work/node.out" | head -5 >&2
    exit 1
  fi
  echo "ok the Node replay tool prints what the native one prints for $(basename "$args") ($(wc -l < "$work/node.out") lines)"
  rm -rf "$work/native" "$work/node"
done
# And through the replay tests' own check of the recorded streams.
QV_REPLAY_TOOL="$node_tool" "$here/build/tests/test_replay_tool" --gtest_filter='Replay.RecordedSampleGameSolutions' --gtest_brief=1

# The site, with what the page tests need beside it.
root="$work/root"
cp -r "$build/site" "$root"
mkdir -p "$root/replays" "$root/fixtures"
cp "$here"/tests/recordings/*.args "$root/replays/"
printf '%s\n' '--turns 40' 'games/meadow/meadow.qvg' > "$root/replays/title.args"
mkdir -p "$work/title"
(cd "$here" && build/quorvelin-replay --program-dir "$work/title" --turns 40 --shot "40:$root/replays/title.png" -- games/meadow/meadow.qvg > /dev/null)
python3 "$here/web/test/make-cp932-zip.py" "$here/games/meadow" "$root/fixtures/cp932.zip"
# Sites exported by the desktop program: a sample game, and the ZIP with code page 932 names.
"$here/build/quorvelin" --export-web "$here/games/meadow/meadow.qvg" "$root/exported/meadow"
"$here/build/quorvelin" --export-web "$root/fixtures/cp932.zip" "$root/exported/cp932"

serve_site "$root"
node "$here/web/test/run.mjs" "http://127.0.0.1:$port/"
# The desktop's hostile files given to the page, beside what the desktop showed for each of them.
"$here/build/tests/hostile_uploads" "$work/hostile" > /dev/null
node "$here/web/test/hostile.mjs" "http://127.0.0.1:$port/" "$work/hostile"
