#!/usr/bin/env bash
# Configures and builds into build/ (or $QV_BUILD_DIR) with any extra CMake options given.
# QV_WERROR=1 makes every compiler warning an error (CI sets it); QV_TARGETS
# (names separated by blanks) builds only those targets.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QV_BUILD_DIR:-$here/build}"
werror=OFF
if [ "${QV_WERROR:-0}" = 1 ]; then werror=ON; fi
cmake -S "$here" -B "$build" -G Ninja -DQV_WERROR="$werror" "$@" >/dev/null
# shellcheck disable=SC2086 # the targets are separate words
cmake --build "$build" ${QV_TARGETS:+--target $QV_TARGETS}
