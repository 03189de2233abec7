#!/usr/bin/env bash
# The web build's figures side by side, in one run: the site's transfer sizes (gzipped), the
# first presented frame cold and warm on 127.0.0.1, a turn's work in the page (and its parts)
# against the native headless turn's at the same pace and back to back, and the Node tool's, and
# the idle CPU of the page against the native program's (scripts/measure-idle.sh, at a window
# scale of 3 like the page's canvas here).
# environment: QV_IDLE_SECONDS  measuring window (10)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
export QV_IDLE_SECONDS="${QV_IDLE_SECONDS:-10}"
. "$here/scripts/web-common.sh"
"$here/scripts/build-web.sh" > /dev/null
[ -x "$here/build/quorvelin-replay" ] || "$here/scripts/build.sh"
site="$here/build-web/site"

gz() { cat "$@" | gzip -9 | wc -c; }
kb() { echo "$(( ($1 + 512) / 1024 )) KB"; }
player=$(gz "$site/quorvelin.wasm")
player_js=$(gz "$site/quorvelin.js" "$site/page.js" "$site/index.html" "$site/page.css")
synth=$(gz "$site"/synth/*.js)
echo "transfer, gzipped: player wasm $(kb "$player") + its JavaScript and page $(kb "$player_js") = $(kb $((player + player_js))) (target: 3 MB)"
echo "transfer, gzipped: synthesiser $(kb "$synth"), SoundFont $(kb "$(gz "$site/synth/default-GM.sf2")"), face $(kb "$(gz "$site/fonts/ipagp.ttf")"), the meadow sample game $(kb "$(gz "$site"/games/meadow/*)")"

# The native headless turn and the Node tool's, on the same recorded session, start-up left out:
# the whole session less a run of its first turn alone, over the turns between (the least of
# three runs of each, as other work on the machine only adds).
per_turn() {  # COMMAND...: milliseconds per turn of the recorded meadow session
  python3 - "$here" "$work" "$@" <<'EOF'
import re, subprocess, sys, time
here, work, command = sys.argv[1], sys.argv[2], sys.argv[3:]
script = "tests/recordings/meadow.args"
turns = int(re.search(r"^--turns (\d+)$", open(f"{here}/{script}").read(), re.M).group(1))
runs = 0
def least(extra):
    global runs
    best = None
    for _ in range(3):
        runs += 1
        start = time.perf_counter()
        subprocess.run(command + ["--program-dir", f"{work}/p{runs}", *extra, script], cwd=here,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        spent = time.perf_counter() - start
        best = spent if best is None else min(best, spent)
    return best
print(f"{(least([]) - least(['--turns', '1'])) * 1000 / (turns - 1):.4f}")
EOF
}
mkdir -p "$work"
# The native turn as the page counts its own: each turn from its event pump to its sleep, the
# first turn left out, the session's state kept after every turn as the page's session keeps it;
# at the player's pace (each sleep slept) and back to back. The least of three runs of each.
turn_work() {  # back-to-back|paced
  local best="" ms n
  for n in 1 2 3; do
    ms=$(build/quorvelin-replay --program-dir "$work/t$1$n" --turn-work "$1" --verify tests/recordings/meadow.args 2>&1 >/dev/null |
      sed -n 's/^quorvelin-replay: a turn.s own work \([0-9.]*\) ms.*/\1/p')
    [ -n "$ms" ] || { echo "measure-web: the native $1 run told no turn's work" >&2; exit 1; }
    best=$(python3 -c "import sys; print(min(float(v) for v in sys.argv[1:] if v))" $best "$ms")
  done
  echo "$best"
}
native_turn=$(per_turn build/quorvelin-replay)
native_back=$(turn_work back-to-back)
native_paced=$(turn_work paced)
echo "a turn natively (headless replay tool, the whole session less its first turn alone): $native_turn ms; under Node: $(per_turn node build-web/cmake/quorvelin-replay.js) ms"
echo "a turn's own work natively, the recorded meadow session (pump to sleep, as the page counts): at its pace $native_paced ms, back to back $native_back ms"

root="$work/root"
cp -r "$site" "$root"
mkdir -p "$root/replays"
cp "$here"/tests/recordings/*.args "$root/replays/"
serve_site "$root"
(cd "$here/web" && QV_NATIVE_PACED_MS="$native_paced" QV_NATIVE_BACK_TO_BACK_MS="$native_back" node test/measure.mjs "http://127.0.0.1:$port/")
QV_SCREEN=1920x1080x24 "$here/scripts/measure-idle.sh" 2>/dev/null | grep "^player, title screen" | sed "s/^/native: /"
