#!/bin/bash
# A new author's first level, built in the real editor window under Xvfb and driven by xdotool:
# map size, wall border, floor, a pit lined with hazards, a stamped platform, a caged bouncer,
# a walker, start and goal; saved, play-tested, checked, replayed to the goal and opened in the
# player. Every step is timed and leaves a screenshot; any failed step ends the script with 1.
#
#   scripts/editor-walkthrough.sh [BUILD_DIR] [OUT_DIR]
#   QV_WALK_DISPLAY=:173   the Xvfb display to start (default :173)
#   QV_WALK_SLOW=2         multiply every pause (for a loaded machine)
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd) || exit 2
out=${2:-$(mktemp -d /tmp/qv-walkthrough.XXXXXX)}
mkdir -p "$out" || exit 2
out=$(cd "$out" && pwd)
display=${QV_WALK_DISPLAY:-:173}
slow=${QV_WALK_SLOW:-1}
game="$out/first/first.qvg"
for tool in Xvfb xdotool import compare python3; do
    command -v "$tool" > /dev/null || { echo "editor-walkthrough: $tool is missing" >&2; exit 2; }
done
[ -e "$game" ] && { echo "editor-walkthrough: $game exists already; give an empty folder" >&2; exit 2; }

xvfb_pid= app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2> /dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
    wait 2> /dev/null
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp > "$out/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation > /dev/null 2>&1 && break; sleep 0.1; done
xdotool getmouselocation > /dev/null 2>&1 || { echo "editor-walkthrough: Xvfb $display did not start" >&2; exit 2; }
# Sound goes to a file, so the run needs no sound card but still plays through the real mixer.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/sound.raw"

pause() { sleep "$(python3 -c "print($1 * $slow)")"; }

failed=0 step_no=0 step_name= step_start=
now() { date +%s.%N; }
step() {
    step_no=$((step_no + 1)); step_name=$1; step_start=$(now)
}
# Ends the step: its time, its screenshot, and whether the check given as arguments holds.
done_step() {
    local shot; shot=$(printf '%s/%02d-%s.png' "$out" "$step_no" "$step_name")
    import -window root "$shot"
    local took; took=$(python3 -c "print('%.1f' % ($(now) - $step_start))")
    if [ $# -eq 0 ] || "$@"; then
        printf 'step %2d %-12s %5s s  ok    %s\n' "$step_no" "$step_name" "$took" "$shot"
    else
        printf 'step %2d %-12s %5s s  FAIL  %s\n' "$step_no" "$step_name" "$took" "$shot"
        failed=1
    fi
}
alive() { kill -0 "$app_pid" 2> /dev/null; }

win=
find_window() {  # $1: part of the window's caption
    win=
    for _ in $(seq 100); do
        win=$(xdotool search --name "$1" 2> /dev/null | head -1)
        [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "$win" ] || return 1
    xdotool windowfocus "$win"
    pause 0.5
}

# Window pixels of map cell (row, col) at the current zoom, the view scrolled to the top-left.
view_x=172 zoom=32
cx() { echo $((view_x + $1 * zoom + zoom / 2)); }
cy() { echo $(($1 * zoom + zoom / 2)); }
move() { xdotool mousemove --window "$win" "$1" "$2"; pause 0.05; }
at() { move "$(cx "$2")" "$(cy "$1")"; }
click_cell() { at "$1" "$2"; xdotool click 1; pause 0.2; }
# Drags with the left button from one cell to another through every cell between.
drag() {
    local r0=$1 c0=$2 r1=$3 c1=$4 n i
    at "$r0" "$c0"; xdotool mousedown 1; pause 0.1
    n=$(( (r1 - r0) * (r1 - r0) > (c1 - c0) * (c1 - c0) ? (r1 > r0 ? r1 - r0 : r0 - r1) : (c1 > c0 ? c1 - c0 : c0 - c1) ))
    [ "$n" -eq 0 ] && n=1
    for i in $(seq 1 "$n"); do
        at $((r0 + (r1 - r0) * i / n)) $((c0 + (c1 - c0) * i / n))
    done
    pause 0.1; xdotool mouseup 1; pause 0.3
}
key() { xdotool key "$@"; pause 0.3; }
# A code is typed as digits; the next digit more than a second later starts a new code.
code() { xdotool type --delay 80 "$1"; pause 1.2; }
# A panel box: click it, clear it, type the value, Enter.
panel_set() {
    move "$1" "$2"; xdotool click 1; pause 0.2
    key End; xdotool key --repeat 6 --delay 40 BackSpace
    xdotool type --delay 60 "$3"; key Return
}
select_tool() { move 146 11; xdotool click 1; pause 0.2; }

# Two screenshots differ: the view followed the player, so it moved.
differs() {
    local n; n=$(compare -metric AE "$1" "$2" null: 2>&1)
    python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) > 1000 else 1)' "${n%% *}" 2> /dev/null
}

# 1. A new game from the template.
step new
"$build/quorvelin" --edit --new "$game" > "$out/editor.log" 2>&1 &
app_pid=$!
find_window "first.qvg"
done_step test -f "$game"

# 2. The map is made 14 rows by 36 columns in the panel, shown at half size.
step size
panel_set 972 214 36
panel_set 880 214 14
key minus; zoom=16
done_step alive

# 3. Everything emptied, to start from nothing.
step empty
key ctrl+a; key Delete; key Escape
done_step alive

# 4. The wall border, with the rectangle tool.
step border
code 2; key r
drag 0 0 13 35
done_step alive

# 5. The floor, two rows, with the filled rectangle.
step floor
key shift+r
drag 11 1 12 34
done_step alive

# 6. A pit cut with the eraser, its bottom row lined with hazards by the bucket inside a selection.
step pit
key e
drag 11 14 11 16
drag 12 14 12 16
select_tool
drag 12 14 12 16
code 3; key k
click_cell 12 15
key Escape
done_step alive

# 7. A platform drawn with the line tool, then stamped twice more.
step platform
code 2; key l
drag 7 4 7 7
select_tool
drag 7 4 7 7
key ctrl+c; key s
click_cell 7 20
click_cell 4 27
key Escape
done_step alive

# 8. A cage for the bouncer with the rectangle tool.
step cage
key r
drag 1 9 5 13
done_step alive

# 9. Start, goal, walker (on the first platform) and bouncer (in the cage), painted.
step actors
key b
code 1; click_cell 10 2
code 6; click_cell 10 33
code 5; click_cell 6 5
code 4; click_cell 3 11
key o
done_step alive

# 10. Saved.
step save
key ctrl+s
pause 0.5
done_step python3 - "$game" << 'EOF'
import sys
lines = open(sys.argv[1], encoding='ascii').read().splitlines()
rows = [l for l in lines[3:17]]
cells = [[int(r[2 * c:2 * c + 2]) for c in range(36)] for r in rows]
ok = (lines[1].split(',')[2:4] == ['14', '36'] and len(rows) == 14
      and all(v == 2 for v in cells[0] + cells[13] + [r[0] for r in cells] + [r[35] for r in cells])
      and cells[10][2] == 1 and cells[10][33] == 6 and cells[6][5] == 5 and cells[3][11] == 4
      and cells[12][14:17] == [3, 3, 3] and cells[11][14:17] == [0, 0, 0]
      and cells[7][4:8] == [2] * 4 and cells[7][20:24] == [2] * 4 and cells[4][27:31] == [2] * 4)
if not ok:
    print('\n'.join(lines[3:17]), file=sys.stderr)
sys.exit(0 if ok else 1)
EOF

# 11. A play-test: run right and jump; then back to the editor.
step playtest
sum_before=$(cat "$build"/system/* 2> /dev/null | md5sum)
key F5; pause 1
import -window root "$out/playtest-start.png"
xdotool keydown Right; pause 2.3
xdotool keydown space; pause 0.1; xdotool keyup space; pause 1.5
import -window root "$out/playtest-running.png"
xdotool keyup Right
key r
key Escape; pause 0.5
done_step eval 'differs "$out/playtest-start.png" "$out/playtest-running.png" &&
    test "$(cat "$build"/system/* 2> /dev/null | md5sum)" = "$sum_before"'

# 12. The editor is closed (a stop signal: the game is saved, so it asks nothing).
step close
kill "$app_pid"
for _ in $(seq 50); do alive || break; sleep 0.1; done
if alive; then done_step false; else app_pid=; done_step true; fi

# 13. The checker finds neither errors nor warnings.
step check
"$build/quorvelin" --check --strict "$game" > "$out/check.txt" 2>&1
done_step test $? -eq 0

# 14. The replay tool plays it to the goal: run right, jump the pit.
step replay
"$build/quorvelin-replay" --program-dir "$(mktemp -d "$out/replay.XXXXXX")" --turns 500 \
    --tap Space@10 --hold Right@11-480 --hold Space@93-94 --state all --log -- "$game" > "$out/replay.jsonl"
done_step python3 -c '
import json, sys
modes = [json.loads(l).get("mode") for l in open(sys.argv[1])]
sys.exit(0 if 4 in modes else 1)' "$out/replay.jsonl"

# 15. The player opens it and starts the stage.
step player
"$build/quorvelin" --scale 2 "$game" > "$out/player.log" 2>&1 &
app_pid=$!
find_window "first"
key space; pause 1
import -window root "$out/player-start.png"
xdotool keydown Right; pause 1; xdotool keyup Right
import -window root "$out/player-running.png"
done_step eval 'alive && differs "$out/player-start.png" "$out/player-running.png"'
kill "$app_pid" 2> /dev/null; wait "$app_pid" 2> /dev/null; app_pid=

[ "$failed" -eq 0 ] && echo "editor-walkthrough: all steps passed ($out)" \
    || echo "editor-walkthrough: a step failed ($out)"
exit "$failed"
