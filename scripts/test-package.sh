#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine, checks the installed
# programs and desktop files, then purges it again and checks that nothing of
# it is left. Needs root (or sudo); CI runs it after the test suites.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
start=$SECONDS

fail() { echo "test-package.sh: $*" >&2; exit 1; }
step() { echo "== $*"; }

step "building the package"
deb="$("$here/scripts/package.sh")"
out="$(dirname "$deb")"
changes="$(ls "$out"/quorvelin_*.changes)"

step "lintian"
lintian --fail-on error,warning --display-info "$changes"

work="$(mktemp -d)"
installed=0
cleanup() {
  local status=$?
  [ -n "${pid:-}" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ "$installed" -eq 1 ] && $sudo apt-get purge -y -q quorvelin >/dev/null 2>&1
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT

step "installing $deb"
installed=1
$sudo apt-get install -y -q --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
grep "^Processing triggers" "$work/apt.log" || true
dpkg -L quorvelin >"$work/files"
for f in /usr/games/quorvelin /usr/games/quorvelin-replay /usr/share/quorvelin/system/select.wav \
         /usr/share/quorvelin/games/meadow/meadow.qvg /usr/share/applications/org.quorvelin.Quorvelin.desktop \
         /usr/share/metainfo/org.quorvelin.Quorvelin.metainfo.xml /usr/share/mime/packages/quorvelin.xml \
         /usr/share/icons/hicolor/scalable/apps/quorvelin.svg /usr/share/man/man6/quorvelin.6.gz \
         /usr/share/man/man6/quorvelin-replay.6.gz /usr/share/doc/quorvelin/copyright; do
  grep -qx "$f" "$work/files" || fail "the package does not hold $f"
done
for size in 16 22 24 32 48 64 128 256; do
  grep -qx "/usr/share/icons/hicolor/${size}x${size}/apps/quorvelin.png" "$work/files" || fail "no ${size}x${size} icon"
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

step "desktop-file-validate and appstreamcli validate"
desktop-file-validate /usr/share/applications/org.quorvelin.Quorvelin.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.quorvelin.Quorvelin.metainfo.xml

step "man"
man -w quorvelin quorvelin-replay >/dev/null

step "purging"
$sudo apt-get purge -y -q quorvelin >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get purge failed"; }
installed=0
if dpkg -L quorvelin >/dev/null 2>&1; then fail "dpkg still lists files of quorvelin"; fi
while read -r f; do
  # Folders the package shares with others (/usr/share, ...) stay; its own files must go.
  if [ -e "$f" ] && [ ! -d "$f" ]; then fail "$f is still there"; fi
done <"$work/files"
[ ! -e /usr/share/quorvelin ] || fail "/usr/share/quorvelin is still there"
if grep -q "application/x-quorvelin-game" /usr/share/mime/globs2; then fail "the MIME database still knows the type"; fi

echo "test-package.sh: all checks passed in $((SECONDS - start)) s"
