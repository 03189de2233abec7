#!/usr/bin/env bash
# Start-up time and memory of the real program: from exec to its first
# presented frame, on a private Xvfb display, and its resident memory once the
# SoundFont has loaded, for each General MIDI SoundFont given. The program
# reports the monotonic clock at its first present (QV_TRACE_FIRST_FRAME=1);
# this script notes the same clock just before exec. Prints every run and the
# medians.
#
# usage: scripts/measure-startup.sh [GAME.qvg]   (default: games/meadow/meadow.qvg; "-" for none)
# environment: QV_RUNS        runs for each SoundFont (15)
#              QV_SOUNDFONTS  the SoundFonts to start with, each in turn seen by the program as the
#                             system's default (every .sf2 in /usr/share/sounds/sf2 when unset);
#                             needs root or user namespaces: each run has a mount namespace of its own
#              SDL_AUDIODRIVER  the sound device (disk, into SDL_DISKAUDIOFILE or /dev/null, when unset:
#                             without a device the program loads no SoundFont)
#              QV_SCREEN      the virtual screen (1920x1080x24: a window scale of 3)
#              QV_BUILD_DIR   build folder (build-bench, configured Release when missing)
set -euo pipefail
runs="${QV_RUNS:-15}"
source "$(dirname "$0")/measure-common.sh"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-disk}" SDL_DISKAUDIOFILE="${SDL_DISKAUDIOFILE:-/dev/null}"
default_font=/usr/share/sounds/sf2/default-GM.sf2
if [ -n "${QV_SOUNDFONTS:-}" ]; then
  read -r -a fonts <<<"$QV_SOUNDFONTS"
else
  fonts=()
  for f in /usr/share/sounds/sf2/*.sf2; do [ "$f" != "$default_font" ] && fonts+=("$f"); done
fi
namespace=(unshare --mount --propagation private)
[ "$(id -u)" -ne 0 ] && namespace+=(--map-root-user)

# Resident memory of $pid in kB once it has stopped growing (five samples
# 0.2 s apart alike), at most 15 s after the first frame.
steady_rss() {
  local last="" same=0 now
  for _ in $(seq 75); do
    now="$(awk '/^VmRSS/ {print $2}' "/proc/$1/status" 2>/dev/null || true)"
    [ -z "$now" ] && break
    if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
    last="$now"
    [ "$same" -ge 5 ] && break
    sleep 0.2
  done
  echo "$last"
}

# Execs the program with the monotonic clock noted just before, in ns; the
# process keeps its id through the exec, so $! is the program's own.
launcher='import os, sys, time
print(time.monotonic_ns(), flush=True)
os.execv(sys.argv[1], sys.argv[1:])'

for font in "${fonts[@]}"; do
times=() rss=()
font="$(realpath "$font")"
echo "SoundFont $font ($(du -m "$font" | cut -f1) MB)"
for i in $(seq "$runs"); do
  out="$work/out.$i" err="$work/err.$i"
  # The SoundFont is put where the program looks, in this run's own mount namespace only.
  QV_TRACE_FIRST_FRAME=1 "${namespace[@]}" sh -c 'mount --bind "$0" "$1" && shift && exec "$@"' \
    "$font" "$default_font" python3 -c "$launcher" "$build/quorvelin" ${game:+"$game"} >"$out" 2>"$err" &
  pid=$!
  for _ in $(seq 200); do grep -q "first frame" "$err" 2>/dev/null && break; sleep 0.05; done
  kb="$(steady_rss "$pid")"
  # The program takes a termination request as a close of its window and ends normally.
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  start_ns="$(head -n1 "$out")"
  frame_ns="$(sed -n 's/.*first frame presented at monotonic \([0-9]*\) ns.*/\1/p' "$err" | head -n1)"
  if [ -z "$frame_ns" ] || [ -z "$kb" ]; then
    echo "run $i: no first frame reported" >&2
    cat "$err" >&2
    exit 1
  fi
  ms="$(python3 -c "print(f'{($frame_ns - $start_ns) / 1e6:.1f}')")"
  echo "run $i: $ms ms, resident $((kb / 1024)) MB"
  times+=("$ms")
  rss+=("$kb")
done
printf '%s\n' "${times[@]}" | python3 -c '
import statistics, sys
v = [float(x) for x in sys.stdin]
print(f"start-up to first frame: median {statistics.median(v):.1f} ms, min {min(v):.1f} ms, max {max(v):.1f} ms over {len(v)} runs (target < 150 ms)")
'
printf '%s\n' "${rss[@]}" | python3 -c '
import statistics, sys
v = [int(x) / 1024 for x in sys.stdin]
print(f"resident memory with the SoundFont loaded: median {statistics.median(v):.1f} MB, min {min(v):.1f} MB, max {max(v):.1f} MB")
'
done
