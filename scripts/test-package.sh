#!/usr/bin/env bash
# Builds the Debian packages (quorvelin, and quorvelin-web from the web page,
# which scripts/build-web.sh builds or brings up to date first), installs them
# on this machine, checks the installed programs and desktop files, exports a
# sample game as a site with the installed program and plays it in headless
# Chromium, then purges them again and checks that nothing of them is left.
# Needs root (or sudo); CI runs it after the test suites.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
start=$SECONDS

fail() { echo "test-package.sh: $*" >&2; exit 1; }
step() { echo "== $*"; }

step "building the packages"
made="$("$here/scripts/package.sh" --web)"
mapfile -t debs <<<"$made"
[ "${#debs[@]}" -eq 2 ] || fail "package.sh made ${#debs[@]} packages: ${debs[*]}"
out="$(dirname "${debs[0]}")"
changes="$(ls "$out"/quorvelin_*.changes)"

step "lintian"
lintian --fail-on error,warning --display-info "$changes"

# The web scripts' work folder ($work) and serve_site; the cleanup below takes the place of theirs.
. "$here/scripts/web-common.sh"
installed=0
cleanup() {
  local status=$?
  [ -n "${pid:-}" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "${server:-}" ] && kill "$server" 2>/dev/null
  [ "$installed" -eq 1 ] && $sudo apt-get purge -y -q quorvelin quorvelin-web >/dev/null 2>&1
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT

step "installing ${debs[*]}"
installed=1
$sudo apt-get install -y -q --no-install-recommends "${debs[@]}" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
grep "^Processing triggers" "$work/apt.log" || true
dpkg -L quorvelin quorvelin-web >"$work/files"
for f in /usr/games/quorvelin /usr/games/quorvelin-replay /usr/share/quorvelin/system/select.wav \
         /usr/share/quorvelin/games/meadow/meadow.qvg /usr/share/applications/org.quorvelin.Quorvelin.desktop \
         /usr/share/metainfo/org.quorvelin.Quorvelin.metainfo.xml /usr/share/mime/packages/quorvelin.xml \
         /usr/share/icons/hicolor/scalable/apps/quorvelin.svg /usr/share/man/man6/quorvelin.6.gz \
         /usr/share/man/man6/quorvelin-replay.6.gz /usr/share/doc/quorvelin/copyright \
         /usr/share/quorvelin/web/index.html /usr/share/quorvelin/web/quorvelin.wasm /usr/share/doc/quorvelin-web/copyright; do
  grep -qx "$f" "$work/files" || fail "the package does not hold $f"
done
for size in 16 22 24 32 48 64 128 256; do
  grep -qx "/usr/share/icons/hicolor/${size}x${size}/apps/quorvelin.png" "$work/files" || fail "no ${size}x${size} icon"
done

step "the installed page is the built one"
# All of build-web/site but the sample games and their list; the face, the SoundFont and the menu
# sound are links to the files of the packages that ship them.
(cd "$here/build-web/site" && find . -path ./games -prune -o -type f -printf '%P\n' | grep -vx files.json | LC_ALL=C sort) >"$work/built"
(cd /usr/share/quorvelin/web && find . -type f -printf '%P\n' -o -type l -printf '%P\n' | LC_ALL=C sort) >"$work/page"
diff "$work/built" "$work/page" >&2 || fail "the installed page's files are not the built page's (above: - missing, + extra)"
while read -r f; do
  cmp "$here/build-web/site/$f" "/usr/share/quorvelin/web/$f" || fail "the installed $f is not the built one"
done <"$work/page"
for f in fonts/ipagp.ttf synth/default-GM.sf2 system/select.wav; do
  [ -L "/usr/share/quorvelin/web/$f" ] || fail "the installed page's $f is a copy, not a link"
done

step "the triggers updated the MIME and desktop databases"
grep -q "application/x-quorvelin-game:\*\.qvg" /usr/share/mime/globs2 || fail "the MIME database does not know *.qvg"
grep -q "^application/x-quorvelin-game=.*org\.quorvelin\.Quorvelin\.desktop" /usr/share/applications/mimeinfo.cache ||
  fail "the desktop database does not know the program opens the MIME type"

step "quorvelin --version"
version="$(/usr/games/quorvelin --version)"
[ "$version" = "Quorvelin 1.6.11" ] || fail "quorvelin --version printed \"$version\""

step "quorvelin-replay on an installed sample game"
mkdir "$work/program"
(cd "$work" && /usr/games/quorvelin-replay --program-dir "$work/program" --turns 50 --state 50 --shot 50:"$work/shot.png" \
   -- /usr/share/quorvelin/games/meadow/meadow.qvg) >"$work/replay.json"
grep -q '^{"turn":50,"state":true,.*"gameLoaded":1,"gameFolder":"/usr/share/quorvelin/games/meadow/"' "$work/replay.json" ||
  fail "the replay did not load the installed game: $(head -c 300 "$work/replay.json")"
[ -s "$work/shot.png" ] || fail "the replay wrote no screenshot"

step "the installed program keeps its files in the per-user folder"
HOME="$work/home" XDG_DATA_HOME="" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  /usr/games/quorvelin --scale 1 /usr/share/quorvelin/games/meadow/meadow.qvg &
pid=$!
sleep 1.5
kill -0 "$pid" 2>/dev/null || fail "the installed program did not keep running"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "the installed program exited with $status"
[ -f "$work/home/.local/share/quorvelin/system/config.dat" ] || fail "no configuration in the per-user folder"
[ ! -e /usr/share/quorvelin/system/config.dat ] || fail "the program wrote beside its installed files"

step "the installed program exports a game as a site"
# The game's folder with a file its game file does not name, which the site must leave out.
cp -r /usr/share/quorvelin/games/meadow "$work/meadow"
echo "notes of the author" >"$work/meadow/notes.txt"
/usr/games/quorvelin --export-web "$work/meadow/meadow.qvg" "$work/site" || fail "the export failed"
(cd "$work/site" && find . -type f -printf '%P\n' | LC_ALL=C sort) >"$work/exported"
{
  cat "$work/page"
  echo files.json
  (cd /usr/share/quorvelin/games/meadow && find . -type f -printf 'game/%P\n')
  echo game/files.json
} | LC_ALL=C sort >"$work/expected"
diff "$work/expected" "$work/exported" >&2 || fail "the site's files are not the page's and the game's (above: - missing, + extra)"
[ -z "$(find "$work/site" -type l)" ] || fail "the site holds links: $(find "$work/site" -type l)"
while read -r f; do
  case "$f" in
    game/files.json|files.json) ;;
    index.html)
      # The page with the line that names the game it plays.
      meta='<meta name="quorvelin-game" content="game/meadow.qvg">'
      grep -qxF "$meta" "$work/site/index.html" || fail "the site's page does not name its game"
      grep -vxF "$meta" "$work/site/index.html" | cmp - /usr/share/quorvelin/web/index.html || fail "the site's page is not the installed one"
      ;;
    game/*) cmp "$work/site/$f" "/usr/share/quorvelin/games/meadow/${f#game/}" || fail "the site's $f is not the game's" ;;
    *) cmp "$work/site/$f" "/usr/share/quorvelin/web/$f" || fail "the site's $f is not the installed page's" ;;
  esac
done <"$work/exported"
cmp "$work/site/fonts/ipagp.ttf" /usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf || fail "the site's face is not Debian's"
cmp "$work/site/synth/default-GM.sf2" /usr/share/sounds/sf2/default-GM.sf2 || fail "the site's SoundFont is not Debian's"
python3 - "$work/site.zip" "$work/exported" <<'PY' || fail "the site's ZIP is not the site"
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None, "a damaged member"
    names = sorted(n for n in z.namelist() if not n.endswith("/"))
assert names == open(sys.argv[2]).read().split(), names
PY

step "the exported site plays in headless Chromium"
[ -d "$here/web/node_modules/puppeteer-core" ] || (cd "$here/web" && npm ci --no-audit --no-fund --silent)
serve_site "$work/site"
node "$here/web/test/exported-site.mjs" "http://127.0.0.1:$port/" \
  ${QV_WEB_SHOTS:+"$QV_WEB_SHOTS/installed-export.png"} || fail "the exported site does not play"
kill "$server"
server=""

step "desktop-file-validate and appstreamcli validate"
desktop-file-validate /usr/share/applications/org.quorvelin.Quorvelin.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.quorvelin.Quorvelin.metainfo.xml

step "man"
man -w quorvelin quorvelin-replay >/dev/null

step "purging"
$sudo apt-get purge -y -q quorvelin quorvelin-web >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get purge failed"; }
installed=0
for p in quorvelin quorvelin-web; do
  if dpkg -L "$p" >/dev/null 2>&1; then fail "dpkg still lists files of $p"; fi
done
while read -r f; do
  # Folders the package shares with others (/usr/share, ...) stay; its own files must go.
  if [ -e "$f" ] && [ ! -d "$f" ]; then fail "$f is still there"; fi
done <"$work/files"
[ ! -e /usr/share/quorvelin ] || fail "/usr/share/quorvelin is still there"
if grep -q "application/x-quorvelin-game" /usr/share/mime/globs2; then fail "the MIME database still knows the type"; fi

echo "test-package.sh: all checks passed in $((SECONDS - start)) s"
