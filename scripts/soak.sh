#!/usr/bin/env bash
# Soak run (not part of CI): the replay tool plays every sample game with
# random keys, one million frames in all, several runs per game, each run
# starting from the title. Reports the frames run, the frame failures seen
# and the peak memory of the runs, overall and per game: every run asks for
# the same number of frames (random keys may still choose "Exit" early), and
# a flat peak from the first run to the last means nothing grows with the
# frames played.
#
# usage: scripts/soak.sh [GAME.qvg ...]        (default: games/*/*.qvg)
# environment: QV_SOAK_FRAMES     frames in all            (1000000)
#              QV_SOAK_RUN_FRAMES frames of one run         (50000)
#              QV_SOAK_SEED       seed of the key scripts   (1)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
replay="$here/build/quorvelin-replay"
total_frames="${QV_SOAK_FRAMES:-1000000}"
run_frames="${QV_SOAK_RUN_FRAMES:-50000}"
base_seed="${QV_SOAK_SEED:-1}"

[ -x "$replay" ] || "$here/scripts/build.sh"
if [ ! -x /usr/bin/time ]; then
  echo "soak: needs GNU time (/usr/bin/time, Debian package time) for the peak memory" >&2
  exit 2
fi

games=("$@")
if [ ${#games[@]} -eq 0 ]; then
  shopt -s nullglob
  games=("$here"/games/*/*.qvg)
  shopt -u nullglob
fi
if [ ${#games[@]} -eq 0 ]; then
  echo "soak: no games (games/*/*.qvg is empty; name some on the command line)" >&2
  exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One argument a line: random holds and taps over turns 3..frames, after the
# tap of Space in turn 2 that starts the stage from the title. Space is tapped
# every few seconds so that result screens and the title start play again.
# Menus are walked with Down only, and rarely: Up from "Start" lands on
# "Exit", which would end most runs early.
key_script() {
  python3 - "$1" "$2" <<'PY'
import random, sys
seed, frames = int(sys.argv[1]), int(sys.argv[2])
rng = random.Random(seed)
out = ["--tap", "Space@2"]
turn = 3
while turn < frames:
    length = rng.randint(5, 120)
    end = min(frames, turn + length - 1)
    direction = rng.choice(["Left", "Right", "Right", None])
    if direction:
        out += ["--hold", f"{direction}@{turn}-{end}"]
    t = turn
    while t < end:
        t += rng.randint(3, 40)
        if t > end:
            break
        roll = rng.random()
        if roll < 0.45:
            out += ["--hold", f"Space@{t}-{min(end, t + rng.randint(0, 15))}"]
        elif roll < 0.55:
            out += ["--tap", f"R@{t}"]
        elif roll < 0.60:
            out += ["--tap", f"Q@{t}"]
        elif roll < 0.62:
            out += ["--tap", f"Down@{t}"]
        elif roll < 0.63:
            out += ["--inactive", f"{t}-{t + rng.randint(0, 5)}"]
    if rng.random() < 0.3:
        out += ["--tap", f"Space@{end}"]
    turn = end + 1
print("\n".join(out))
PY
}

# Runs a command and writes its peak resident set (KiB) to the file $1.
# GNU time itself is small before it execs the command, so the figure is the command's.
peak_rss() {
  local out="$1"
  shift
  /usr/bin/time -f %M -o "$out" "$@"
}

frames_done=0
failures=0
run=0
first_rss="" last_rss="" min_rss="" max_rss=""
game_first=() game_last=()
printf '%-4s %-28s %8s %9s %10s\n' run game frames failures "peak KiB"
while [ "$frames_done" -lt "$total_frames" ]; do
  game="${games[$((run % ${#games[@]}))]}"
  frames=$run_frames  # every run as long as the others, so their peaks compare
  seed=$((base_seed + run))
  program="$work/program$run"
  mkdir -p "$program/system"
  if [ -f "$here/system/select.wav" ]; then cp "$here/system/select.wav" "$program/system/"; fi
  mapfile -t keys < <(key_script "$seed" "$frames")

  # The configuration is written in the turn after the last one played.
  summary=$(peak_rss "$work/rss$run" \
      "$replay" --program-dir "$program" --seed "$seed" --turns "$frames" --log "${keys[@]}" -- "$game" |
    awk '/"event":"failure"/ { f++ }
         /"event":"file"/ && /config\.dat/ { match($0, /"turn":[0-9]+/); last = substr($0, RSTART + 7, RLENGTH - 7) - 1 }
         END { printf "%d %d\n", last, f }')
  read -r played failed <<<"$summary"
  rss=$(cat "$work/rss$run")
  printf '%-4s %-28s %8d %9d %10d\n' "$run" "$(basename "$game")" "$played" "$failed" "$rss"

  [ "$played" -gt 0 ] || { echo "soak: run $run played no frame" >&2; exit 1; }
  frames_done=$((frames_done + played))
  failures=$((failures + failed))
  [ -z "$first_rss" ] && first_rss=$rss
  g=$((run % ${#games[@]}))
  [ -z "${game_first[$g]:-}" ] && game_first[$g]=$rss
  game_last[$g]=$rss
  last_rss=$rss
  if [ -z "$min_rss" ] || [ "$rss" -lt "$min_rss" ]; then min_rss=$rss; fi
  if [ -z "$max_rss" ] || [ "$rss" -gt "$max_rss" ]; then max_rss=$rss; fi
  rm -rf "$program"
  run=$((run + 1))
done

echo "games: ${#games[@]}, runs: $run"
echo "frames run: $frames_done"
echo "frame failures seen: $failures"
echo "peak memory (KiB): first run $first_rss, last run $last_rss, smallest $min_rss, largest $max_rss"
for g in "${!games[@]}"; do
  [ -n "${game_first[$g]:-}" ] &&
    echo "  $(basename "${games[$g]}"): first run ${game_first[$g]}, last run ${game_last[$g]}"
done
