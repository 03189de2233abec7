#!/usr/bin/env bash
# Installs the Debian packages Quorvelin needs to build, run and test, and
# only those that are missing. With --packaging also the tools that build and
# check the Debian package.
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
[ "${1:-}" = "--packaging" ] && packages+=("${packaging[@]}")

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
