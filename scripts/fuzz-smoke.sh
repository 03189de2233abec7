#!/usr/bin/env bash
# A short run of every fuzz target (clang) over its seed corpus and the inputs
# that once failed, each input with a time limit: a crash, a breach of a
# target's checks, a hang or an input slower than its limit fails the run.
# Pictures have a second each, as no picture may take longer to decode or refuse.
#
# usage: scripts/fuzz-smoke.sh
# environment: QV_FUZZ_SECONDS    how long each target runs (10)
#              QV_FUZZ_BUILD_DIR  build folder (build-fuzz)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QV_FUZZ_BUILD_DIR:-$here/build-fuzz}"
seconds="${QV_FUZZ_SECONDS:-10}"
werror=OFF
if [ "${QV_WERROR:-0}" = 1 ]; then werror=ON; fi
CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$build" -G Ninja -DQV_FUZZ=ON -DQV_TESTS=OFF \
  -DQV_WERROR="$werror" >/dev/null
cmake --build "$build"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in picture wav midi config save game_file archive frames; do
  timeout_s=10 dict="" limits=(-rss_limit_mb=2048)
  [ "$target" = picture ] && timeout_s=1
  case "$target" in picture | wav | midi) limits+=(-malloc_limit_mb=512) ;; esac
  [ -f "$here/fuzz/$target.dict" ] && dict="-dict=$here/fuzz/$target.dict"
  # New inputs go to a scratch corpus; the seeds and the old failures are only read.
  mkdir -p "$work/$target"
  case "$target" in wav) prefix=effect ;; *) prefix="$target" ;; esac
  cp "$here"/tests/fixtures/fuzz/"$prefix"_* "$work/$target"/ 2>/dev/null || true
  echo "fuzz_$target: $seconds s, at most $timeout_s s an input"
  mkdir -p "$build/artifacts"
  (cd "$work" && "$build/fuzz/fuzz_$target" -timeout="$timeout_s" "${limits[@]}" ${dict:+"$dict"} \
    -artifact_prefix="$build/artifacts/fuzz_$target-" \
    -max_total_time="$seconds" -print_final_stats=1 "$work/$target" "$here/fuzz/corpus/fuzz_$target" \
    >"$work/$target.log" 2>&1) || {
    tail -n 40 "$work/$target.log" >&2
    echo "fuzz_$target failed; the input that failed it is in $build/artifacts/" >&2
    exit 1
  }
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$work/$target.log" | tr '\n' ' '
  echo
done
