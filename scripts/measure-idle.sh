#!/usr/bin/env bash
# CPU share, memory and threads of the real program idling, on a private Xvfb
# display: the player on its title screen, then the level editor on the same
# game, one after the other in the same run. CPU is user + system time of the
# whole process (all its threads) over a window of QV_IDLE_SECONDS after a
# settling second, from /proc/<pid>/stat (utime + stime) and from the
# scheduler's per-thread counts (/proc/<pid>/task/*/schedstat); memory is VmRSS.
#
# usage: scripts/measure-idle.sh [GAME.qvg]   (default: games/meadow/meadow.qvg; "-" for none: the player alone)
# environment: QV_IDLE_SECONDS  measuring window (30)
#              QV_SCREEN        the virtual screen (1920x1080x24: a window scale of 3)
#              QV_BUILD_DIR     build folder (build-bench, configured Release when missing)
set -euo pipefail
seconds="${QV_IDLE_SECONDS:-30}"
source "$(dirname "$0")/measure-common.sh"

# Fields 14 and 15 of /proc/<pid>/stat, counted after the ")" that ends the
# command name: user and system time in clock ticks, as the kernel samples them.
cpu_ticks() { sed 's/.*) //' "/proc/$pid/stat" | awk '{print $12 + $13}'; }
# The scheduler's own count of time on the processor, in ns, summed over the threads.
cpu_ns() { cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d", s}'; }

# measure LABEL COMMAND...: starts it, lets it settle, prints its idle figures, stops it.
measure() {
  local label="$1"
  shift
  QV_TRACE_FIRST_FRAME=1 "$@" 2>"$work/err" &
  pid=$!
  for _ in $(seq 200); do grep -q "first frame" "$work/err" 2>/dev/null && break; sleep 0.05; done
  sleep 1
  local t0 n0 w0 t1 n1 w1 rss threads
  t0="$(cpu_ticks)" n0="$(cpu_ns)" w0="$(date +%s.%N)"
  sleep "$seconds"
  t1="$(cpu_ticks)" n1="$(cpu_ns)" w1="$(date +%s.%N)"
  rss="$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")"
  threads="$(ls "/proc/$pid/task" | wc -l)"
  kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  pid=""
  python3 -c "
ticks = $t1 - $t0
wall = $w1 - $w0
share = ticks / $(getconf CLK_TCK) / wall * 100
precise = ($n1 - $n0) / 1e9 / wall * 100
print(f'$label idle over {wall:.1f} s: utime+stime {ticks} ticks = {share:.2f}% of one core; '
      f'scheduler time {($n1 - $n0) / 1e6:.0f} ms = {precise:.2f}%; RSS {$rss / 1024:.1f} MB; $threads threads')
" | tee -a "$work/figures"
}

measure "player, title screen," "$build/quorvelin" ${game:+"$game"}
[ -n "$game" ] || exit 0
# The editor writes nothing while idle; a copy keeps the sample game as it is all the same.
cp -r "$(dirname "$game")" "$work/game"
measure "editor," "$build/quorvelin" --edit "$work/game/$(basename "$game")"
python3 -c "
import re
lines = open('$work/figures').read().splitlines()
cpu = [float(re.search(r'= ([0-9.]+)% of one core', l).group(1)) for l in lines]
rss = [float(re.search(r'RSS ([0-9.]+) MB', l).group(1)) for l in lines]
print(f'editor against the player: CPU {cpu[1] / max(cpu[0], 1e-9):.2f}x, RSS {rss[1] / rss[0]:.2f}x (target: CPU < 2%, within 2x)')
"
