#!/usr/bin/env bash
# Installs the Debian packages Quorvelin needs to build, run and test, and
# only those that are missing. With --packaging also the tools that build and
# check the Debian package; with --web what the web build and its browser tests
# need, with --windows what the Windows build needs (several may be given).
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config gettext
  # build: objects already compiled with the same flags are reused (CI builds the tree several times)
  ccache
  libsdl2-dev libsdl2-image-dev libfluidsynth-dev libfreetype-dev libfontconfig-dev libgtk-3-dev libx11-dev libgif-dev
  libarchive-dev libsamplerate0-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # run: the General MIDI SoundFont and a font with Japanese glyphs
  timgm6mb-soundfont fonts-ipafont-gothic
  # tests only: a virtual display, input driving, window screenshots, sound measuring
  xvfb xdotool x11-utils imagemagick sox time
  # tests only: the asset tools read the format's limits (tools/qvassets/rules.py)
  python3
  # tests only: JPEGs in colour spaces the picture library cannot write
  libjpeg-dev
  # the fuzz targets (scripts/fuzz-smoke.sh): clang with libFuzzer and the sanitizers
  clang-14 libclang-rt-14-dev
)
packaging=(
  # the Debian package: building it, and checking the package and its desktop files
  debhelper dpkg-dev lintian desktop-file-utils appstream
)
cross=(
  # the libraries of both, built from Debian's source packages by scripts/build-deps.sh
  dpkg-dev xz-utils bzip2 ca-certificates
)
web=(
  # emscripten's linker needs acorn; the browser tests drive Debian's chromium through npm's puppeteer-core;
  # the page ships the same SoundFont and face as the desktop
  emscripten node-acorn nodejs chromium
)
windows=(
  # mingw-w64 (POSIX threads variant), tested under wine64 on a virtual display; nsis builds the installer
  mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 nsis zip unzip
)
for option in "$@"; do
  case "$option" in
    --packaging) packages+=("${packaging[@]}") ;;
    --web)
      packages+=("${cross[@]}" "${web[@]}")
      # npm only where no npm came with the installed Node (a Node of its own brings one)
      command -v npm > /dev/null || packages+=(npm)
      ;;
    --windows) packages+=("${cross[@]}" "${windows[@]}") ;;
    *) echo "usage: $0 [--packaging] [--web] [--windows]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
