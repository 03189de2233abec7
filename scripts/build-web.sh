#!/usr/bin/env bash
# Builds the web form of Quorvelin with Debian's emscripten into build-web/: the libraries
# from Debian's sources (scripts/build-deps.sh web), the replay tool for Node
# (build-web/cmake/quorvelin-replay.js) and the page (build-web/site/).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build-web"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
# emscripten 3.1.6 fetches its wasm when fetch exists, which Node has had since 18.
export NODE_OPTIONS="${NODE_OPTIONS:+$NODE_OPTIONS }--no-experimental-fetch"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-6}"
# Warnings stay warnings here: emscripten's clang 14 warns where the desktop's compiler does not
# (code kept for the processors with vectors), and CI's QV_WERROR is meant for the desktop build.
werror=OFF

"$here/scripts/build-deps.sh" web
emcmake cmake -S "$here" -B "$build/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_WERROR="$werror" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node);--no-experimental-fetch" > "$build/cmake.log" 2>&1 ||
  { cat "$build/cmake.log" >&2; exit 1; }
cmake --build "$build/cmake"

# The site: the page, the player, the sample games, the face the desktop draws its text with,
# and the list of files the page puts into the player's file system before it starts.
site="$build/site"
rm -rf "$site"
mkdir -p "$site/fonts" "$site/system"
cp "$here/web/index.html" "$here/web/page.js" "$here/web/page.css" "$build/cmake/quorvelin.js" "$build/cmake/quorvelin.wasm" "$site/"
cp -r "$here/games" "$site/games"
cp "$here/system/select.wav" "$site/system/"
# The English catalogue of the messages, for browsers whose language is English: checked as the
# desktop's is, then read back by msgunfmt into the page's form (text: English).
mkdir -p "$site/locale"
msgfmt --check -o "$build/en.mo" "$here/po/en.po"
msgunfmt "$build/en.mo" | python3 -c '
import ast, json, re, sys
pairs, current, key = {}, {}, None
for line in sys.stdin.read().splitlines() + [""]:
    m = re.match(r"(msgid|msgstr) (\".*\")$", line)
    if m:
        key = m.group(1)
        current[key] = ast.literal_eval(m.group(2))
    elif line.startswith("\"") and key:
        current[key] += ast.literal_eval(line)
    elif not line.strip():
        if current.get("msgid") and current.get("msgstr"):
            pairs[current["msgid"]] = current["msgstr"]
        current, key = {}, None
json.dump(pairs, sys.stdout, ensure_ascii=False, indent=0)
' > "$site/locale/en.json"
face=/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf
cp "$face" "$site/fonts/"
# The tune's synthesiser: FluidSynth for the web from npm, the desktop's General MIDI SoundFont.
(cd "$here/web" && [ -d node_modules/js-synthesizer ] || npm ci --no-audit --no-fund --silent)
synth="$here/web/node_modules/js-synthesizer"
mkdir -p "$site/synth"
cp "$synth/dist/js-synthesizer.min.js" "$synth/dist/js-synthesizer.worklet.min.js" "$site/synth/"
cp "$synth/externals/libfluidsynth-2.4.6.js" "$site/synth/libfluidsynth.js"
cp "$synth/LICENSE" "$site/synth/js-synthesizer-LICENSE.txt"
cp "$synth/externals/LICENSE.fluidsynth.txt" "$site/synth/"
cp -L /usr/share/sounds/sf2/default-GM.sf2 "$site/synth/default-GM.sf2"
cp /usr/share/doc/fonts-ipafont-gothic/copyright "$site/fonts/ipagp-copyright.txt"
(
  cd "$site"
  {
    echo '{"files": ['
    find games -type f | LC_ALL=C sort | sed 's|.*|  ["&", "/site/&"],|'
    echo '  ["fonts/ipagp.ttf", "/fonts/ipagp.ttf"],'
    echo '  ["system/select.wav", "/quorvelin-files/select.wav"]'
    echo ']}'
  } > files.json
)
echo "build-web: the site is in $site" >&2
