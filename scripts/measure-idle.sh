#!/usr/bin/env bash
# CPU share of the real program idling on its title screen, on a private
# Xvfb display: user + system time of the whole process (all its threads)
# over a window of QV_IDLE_SECONDS after a settling second, from /proc/<pid>/stat
# (utime + stime) and from the scheduler's per-thread counts (/proc/<pid>/task/*/schedstat).
#
# usage: scripts/measure-idle.sh [GAME.qvg]   (default: games/meadow/meadow.qvg; "-" for none)
# environment: QV_IDLE_SECONDS  measuring window (30)
#              QV_SCREEN        the virtual screen (1920x1080x24: a window scale of 3)
#              QV_BUILD_DIR     build folder (build-bench, configured Release when missing)
set -euo pipefail
seconds="${QV_IDLE_SECONDS:-30}"
source "$(dirname "$0")/measure-common.sh"

QV_TRACE_FIRST_FRAME=1 "$build/quorvelin" ${game:+"$game"} 2>"$work/err" &
pid=$!
for _ in $(seq 200); do grep -q "first frame" "$work/err" 2>/dev/null && break; sleep 0.05; done
sleep 1

# Fields 14 and 15 of /proc/<pid>/stat, counted after the ")" that ends the
# command name: user and system time in clock ticks, as the kernel samples them.
cpu_ticks() { sed 's/.*) //' "/proc/$pid/stat" | awk '{print $12 + $13}'; }
# The scheduler's own count of time on the processor, in ns, summed over the threads.
cpu_ns() { cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d", s}'; }
t0="$(cpu_ticks)" n0="$(cpu_ns)" w0="$(date +%s.%N)"
sleep "$seconds"
t1="$(cpu_ticks)" n1="$(cpu_ns)" w1="$(date +%s.%N)"
hz="$(getconf CLK_TCK)"
python3 -c "
ticks = $t1 - $t0
wall = $w1 - $w0
share = ticks / $hz / wall * 100
precise = ($n1 - $n0) / 1e9 / wall * 100
print(f'idle title screen over {wall:.1f} s: utime+stime {ticks} ticks = {share:.2f}% of one core; '
      f'scheduler time {($n1 - $n0) / 1e6:.0f} ms = {precise:.2f}% (target < 2%)')
"
