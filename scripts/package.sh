#!/usr/bin/env bash
# Builds the Debian package from a copy of the tree into build-deb/ (or
# $QV_DEB_DIR), installing what the build needs first. Prints the .deb's path.
# With --web it builds the web page first (scripts/build-web.sh) and the
# quorvelin-web package from it as well, and prints both paths.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${QV_DEB_DIR:-$here/build-deb}"
web=0
for option in "$@"; do
  case "$option" in
    --web) web=1 ;;
    *) echo "usage: $0 [--web]" >&2; exit 2 ;;
  esac
done
if [ "$web" -eq 1 ]; then
  "$here/scripts/install-deps.sh" --packaging --web
  # Its progress goes with the other messages: the output is the packages' paths.
  "$here/scripts/build-web.sh" >&2
else
  "$here/scripts/install-deps.sh" --packaging
fi

version="$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)"
src="$out/quorvelin-${version%-*}"
rm -rf "$out"
mkdir -p "$src"
# The files of the working tree, committed or not, without build folders.
if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$here" && git ls-files -z --cached --others --exclude-standard) |
    tar -C "$here" --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -C "$src" -xf -
else
  tar -C "$here" --exclude='./build*' -cf - . | tar -C "$src" -xf -
fi
# The package build cannot make the page (its libraries come from Debian's source packages):
# it takes the built one from the copy's build-web/site.
profiles=()
if [ "$web" -eq 1 ]; then
  mkdir -p "$src/build-web"
  cp -r "$here/build-web/site" "$src/build-web/site"
  profiles=(-Ppkg.quorvelin.web)
fi

# debhelper gives the build a HOME of its own inside the tree: ccache keeps the usual cache.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"
(cd "$src" && dpkg-buildpackage -us -uc -b "${profiles[@]}" -J"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}") >"$out/build.log" 2>&1 || {
  tail -n 15 "$out/build.log" >&2
  echo "package.sh: the package build failed; the whole log is $out/build.log" >&2
  exit 1
}
ls "$out"/quorvelin_"$version"_*.deb
[ "$web" -eq 0 ] || ls "$out"/quorvelin-web_"$version"_all.deb
