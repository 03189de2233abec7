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
werror=OFF
if [ "${QV_WERROR:-0}" = 1 ]; then werror=ON; fi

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
