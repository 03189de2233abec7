#!/usr/bin/env bash
# The Windows distributable: build-win/quorvelin-VERSION-win64.zip (a folder
# that runs as it stands) and build-win/quorvelin-VERSION-win64-setup.exe
# (made by Debian's makensis from data/windows/installer.nsi).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QV_WIN_BUILD_DIR:-$here/build-win}"
"$here/scripts/build-windows.sh"
version=$(sed -n 's/^project(quorvelin VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
name="quorvelin-$version-win64"
stage="$build/dist/$name"
rm -rf "$build/dist"
mkdir -p "$stage/fonts" "$stage/system"
cp "$build/quorvelin.exe" "$build/quorvelin-replay.exe" "$build/SDL2.dll" "$build/generated/quorvelin.ico" "$stage/"
cp "$build/fonts/ipagp.ttf" "$stage/fonts/"
cp /usr/share/doc/fonts-ipafont-gothic/copyright "$stage/fonts/IPA_Font_License.txt"
cp "$here/system/select.wav" "$stage/system/"
cp -r "$here/games" "$stage/games"
sed "s/@VERSION@/$version/" "$here/data/windows/README.txt" | sed 's/$/\r/' > "$stage/README.txt"
# The strip of debugging symbols keeps the download small; the build folder keeps the full programs.
x86_64-w64-mingw32-strip "$stage/quorvelin.exe" "$stage/quorvelin-replay.exe"

rm -f "$build/$name.zip"
(cd "$build/dist" && zip -qr -X "$build/$name.zip" "$name" -x "$name/quorvelin.ico")
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUT="$build/$name-setup.exe" "$here/data/windows/installer.nsi"
ls -l "$build/$name.zip" "$build/$name-setup.exe"
