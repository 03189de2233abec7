#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64 into build-win/ (or
# $QV_WIN_BUILD_DIR), with any extra CMake options given. QV_WERROR=1 makes
# every compiler warning an error (CI sets it).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QV_WIN_BUILD_DIR:-$here/build-win}"
werror=OFF
if [ "${QV_WERROR:-0}" = 1 ]; then werror=ON; fi
"$here/scripts/install-deps.sh" --windows
# The libraries from Debian's sources, into build-win/deps (reused while their versions stay).
"$here/scripts/build-deps.sh" windows
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
  -DQV_WERROR="$werror" -DQV_WINDOWS_DEPS="$here/build-win/deps" "$@" >/dev/null
cmake --build "$build"
