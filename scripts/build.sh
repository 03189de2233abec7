#!/usr/bin/env bash
# Configures and builds into build/ (or $QV_BUILD_DIR) with any extra CMake options given.
# QV_WERROR=1 makes every compiler warning an error (CI sets it).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QV_BUILD_DIR:-$here/build}"
werror=OFF
if [ "${QV_WERROR:-0}" = 1 ]; then werror=ON; fi
cmake -S "$here" -B "$build" -G Ninja -DQV_WERROR="$werror" "$@" >/dev/null
cmake --build "$build"
