#!/usr/bin/env bash
# Start-up time of the real program: from exec to its first presented frame,
# on a private Xvfb display. The program reports the monotonic clock at its
# first present (QV_TRACE_FIRST_FRAME=1); this script notes the same clock
# just before exec. Prints every run and the median.
#
# usage: scripts/measure-startup.sh [GAME.qvg]   (default: games/meadow/meadow.qvg; "-" for none)
# environment: QV_RUNS       runs (15)
#              QV_SCREEN     the virtual screen (1920x1080x24: a window scale of 3)
#              QV_BUILD_DIR  build folder (build-bench, configured Release when missing)
set -euo pipefail
runs="${QV_RUNS:-15}"
source "$(dirname "$0")/measure-common.sh"

# Execs the program with the monotonic clock noted just before, in ns; the
# process keeps its id through the exec, so $! is the program's own.
launcher='import os, sys, time
print(time.monotonic_ns(), flush=True)
os.execv(sys.argv[1], sys.argv[1:])'

times=()
for i in $(seq "$runs"); do
  out="$work/out.$i" err="$work/err.$i"
  QV_TRACE_FIRST_FRAME=1 python3 -c "$launcher" "$build/quorvelin" ${game:+"$game"} >"$out" 2>"$err" &
  pid=$!
  for _ in $(seq 200); do grep -q "first frame" "$err" 2>/dev/null && break; sleep 0.05; done
  # The program takes a termination request as a close of its window and ends normally.
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  start_ns="$(head -n1 "$out")"
  frame_ns="$(sed -n 's/.*first frame presented at monotonic \([0-9]*\) ns.*/\1/p' "$err" | head -n1)"
  if [ -z "$frame_ns" ]; then
    echo "run $i: no first frame reported" >&2
    cat "$err" >&2
    exit 1
  fi
  ms="$(python3 -c "print(f'{($frame_ns - $start_ns) / 1e6:.1f}')")"
  echo "run $i: $ms ms"
  times+=("$ms")
done
printf '%s\n' "${times[@]}" | python3 -c '
import statistics, sys
v = [float(x) for x in sys.stdin]
print(f"start-up to first frame: median {statistics.median(v):.1f} ms, min {min(v):.1f} ms, max {max(v):.1f} ms over {len(v)} runs (target < 150 ms)")
'
