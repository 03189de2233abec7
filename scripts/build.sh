#!/usr/bin/env bash
# Configures and builds into build/ (or $QV_BUILD_DIR) with any extra CMake options given.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QV_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build"
