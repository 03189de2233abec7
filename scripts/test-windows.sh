#!/usr/bin/env bash
# Cross-builds the Windows programs and their tests, and runs the tests under
# Wine in a prefix of their own that goes at the end.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QV_WIN_BUILD_DIR:-$here/build-win}"
"$here/scripts/build-windows.sh"
cmake --build "$build" --target windows_tests

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
prefix="$(mktemp -d "${TMPDIR:-/tmp}/quorvelin-wine.XXXXXX")"
cleanup() {
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

failed=0
cd "$build"
for test in tests/test_*.exe; do
  echo "== $test"
  # Wine's sound layer complains on standard error when the machine has no sound card.
  if ! "$wine" "$test" --gtest_brief=1 2> >(grep -v '^ALSA lib' >&2); then failed=1; fi
done
exit $failed
