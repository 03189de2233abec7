#!/usr/bin/env bash
# Cross-builds the Windows programs and their tests and checks them under Wine
# and Xvfb, in a Wine prefix of their own that goes at the end:
#   1. every test program (tests that need what Wine cannot give skip, saying why);
#   2. the recorded sessions verify with quorvelin-replay.exe --verify;
#   3. a quick save and system\config.dat written on Windows have the Linux
#      programs' names and bytes, and each side loads the other's and plays on
#      to the same states;
#   4. the player's command-line outputs and exit statuses are the Linux
#      program's, to files, through pipes and on the console it was started from;
#   5. the real quorvelin.exe shows the title exactly as the Linux replay tool's
#      --shot draws it, takes keys, writes system\config.dat at close, plays a
#      sample game (the stage as Linux draws it, a jump, the view moving on), and
#      shows a message box for a game that is not there and for an error that ends
#      it when there is no console; a second start hands its game to the first.
# Screenshots are left in build-win/test-shots/.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QV_WIN_BUILD_DIR:-$here/build-win}"
"$here/scripts/build-windows.sh"
cmake --build "$build" --target windows_tests
[ -x "$here/build/quorvelin-replay" ] && [ -x "$here/build/quorvelin" ] || "$here/scripts/build.sh"
linux_replay="$here/build/quorvelin-replay"
linux_player="$here/build/quorvelin"

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
work="$(mktemp -d "${TMPDIR:-/tmp}/quorvelin-wine.XXXXXX")"
xvfb_pid=""
cleanup() {
  WINEPREFIX="$work/prefix" "$wineserver" -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's sound layer complains on standard error when the machine has no sound card.
quiet() { "$@" 2> >(grep -v '^ALSA lib' >&2); }
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }
# The sample game, as Windows names it, and its title: code page 932 text.
meadow="Z:${here//\//\\}\\games\\meadow\\meadow.qvg"
meadow_title=$(head -1 "$here/games/meadow/meadow.qvg" | cut -d'"' -f2 | iconv -f CP932 -t UTF-8)

# A fresh prefix finishes starting its services in the background; let it, before the tests start programs.
quiet "$wine" wineboot --init >/dev/null 2>&1 || true
"$wineserver" -w || true

echo "== the test programs"
while read -r test; do
  echo "-- $test"
  (cd "$build/tests" && quiet "$wine" "$test" --gtest_brief=1 < /dev/null) || fail "$test"
done < "$build/tests/test-programs.txt"

echo "== the recorded sessions"
for args in "$here"/tests/recordings/*.args; do
  if (cd "$here" && quiet "$wine" "$build/quorvelin-replay.exe" --program-dir "$work/verify-program" \
        --verify "tests/recordings/$(basename "$args")"); then
    echo "$(basename "$args"): verified"
  else
    fail "$(basename "$args") does not verify"
  fi
done

echo "== saves and the configuration, from Windows to Linux and back"
saves_start=$SECONDS
sessions="tests/fixtures/sessions"
save_name="$meadow_title.sav"  # the title's, so code page 932 text too
# The states name the game's folder with its drive, and Windows ends their lines with CR LF: the differences allowed.
states_as_linux() { sed -e 's|"gameFolder":"Z:|"gameFolder":"|' -e 's|\r$||' "$1"; }
same_system_files() {  # DIR DIR: the same names in system/, each with the same bytes
  local file
  [ "$(ls "$1/system")" = "$(ls "$2/system")" ] || return 1
  for file in "$1"/system/*; do cmp -s "$file" "$2/system/$(basename "$file")" || return 1; done
}
mkdir -p "$work/saves-win" "$work/saves-linux"
cp "$build/quorvelin.exe" "$build/SDL2.dll" "$work/saves-win/"
cp "$linux_player" "$work/saves-linux/"
# Bindings that are not the defaults, written by each player beside itself.
(cd "$work/saves-win" && quiet "$wine" quorvelin.exe --bind save=S pause=P >/dev/null) || fail "quorvelin.exe --bind"
"$work/saves-linux/quorvelin" --bind save=S pause=P >/dev/null || fail "quorvelin --bind"
if cmp -s "$work/saves-win/system/config.dat" "$work/saves-linux/system/config.dat"; then
  bound=$(od -An -c "$work/saves-win/system/config.dat" | tr -s ' ' | tr -d '\n')
  echo "--bind writes the same system\\config.dat on both: $bound"
else
  fail "--bind's system\\config.dat differs between Windows and Linux"
fi
# A session that turns the sound off, starts the game and quick-saves with the bound key, on each system.
(cd "$here" && quiet "$wine" "$build/quorvelin-replay.exe" --program-dir "$work/saves-win" "$sessions/quick_save.args" \
  --state all > "$work/quick.win") || fail "quick_save.args under Wine"
(cd "$here" && "$linux_replay" --program-dir "$work/saves-linux" "$sessions/quick_save.args" \
  --state all > "$work/quick.linux") || fail "quick_save.args on Linux"
if [ -f "$work/saves-win/system/$save_name" ] && same_system_files "$work/saves-win" "$work/saves-linux" &&
   cmp -s <(states_as_linux "$work/quick.win") "$work/quick.linux"; then
  echo "a quick save: $save_name and system\\config.dat the same names and bytes as on Linux, every turn the same"
else
  fail "after quick_save.args the system folders or the states differ: $(ls "$work/saves-win/system" | tr '\n' ' ')"
fi
# Each system loads the other's save and configuration and plays on.
mkdir -p "$work/cross-win" "$work/cross-linux"
cp -r "$work/saves-linux/system" "$work/cross-win/"
cp -r "$work/saves-win/system" "$work/cross-linux/"
(cd "$here" && quiet "$wine" "$build/quorvelin-replay.exe" --program-dir "$work/cross-win" "$sessions/load_save.args" \
  --state all > "$work/load.win") || fail "load_save.args under Wine"
(cd "$here" && "$linux_replay" --program-dir "$work/cross-linux" "$sessions/load_save.args" \
  --state all > "$work/load.linux") || fail "load_save.args on Linux"
# The other's files were read: the bound key and the sound off from the start, and play goes on from the save.
loaded=$(python3 -c 'import json, sys
states = [json.loads(line) for line in open(sys.argv[1])]
first = next((s for s in states if s["mode"] == 3), None)
print(int(first is not None and first["playerX"] != first["startX"] and states[0]["soundOn"] == 0 and
          states[0]["keySave"] == 83 and states[-1]["mode"] == 3 and states[-1]["playerX"] > first["playerX"] + 400))' \
  "$work/load.linux" || echo 0)
if [ "$loaded" = 1 ] && cmp -s <(states_as_linux "$work/load.win") "$work/load.linux" &&
   same_system_files "$work/cross-win" "$work/cross-linux"; then
  echo "each loads the other's save and configuration and plays on to the same state, every turn;" \
    "their files at close the same"
else
  fail "load_save.args on the other's files: loaded $loaded, the states or files differ"
  diff <(states_as_linux "$work/load.win" | cut -c1-300) <(cut -c1-300 "$work/load.linux") | head -4 >&2 || true
fi
echo "(the saves' checks took $((SECONDS - saves_start)) s)"

echo "== the player's command-line outputs"
# The cases: standard output only, standard error only, and both, with each exit status.
output_cases=("--help" "--version" "--key-names" "--frobnicate" "--scale 99"
  "--check tests/fixtures/play_edge.qvg nothing.qvg games/meadow/meadow.qvg"
  "--check --strict tests/fixtures/play_run.qvg" "--check --strict games/meadow/meadow.qvg")
# The repository is Z:/work/... to the Windows program: the one difference allowed.
as_linux() { sed "s|Z:$here/|$here/|g" "$1"; }
output_start=$SECONDS
for case in "${output_cases[@]}"; do
  read -ra words <<< "$case"
  linux_status=0 file_status=0 pipe_status=0
  (cd "$here" && "$linux_player" "${words[@]}" > "$work/out.linux" 2> "$work/err.linux") || linux_status=$?
  (cd "$here" && "$wine" "$build/quorvelin.exe" "${words[@]}" > "$work/out.file" 2> "$work/err.file") || file_status=$?
  (cd "$here" && set -o pipefail && "$wine" "$build/quorvelin.exe" "${words[@]}" 2>&1 | cat > "$work/both.pipe") ||
    pipe_status=$?
  (cd "$here" && "$linux_player" "${words[@]}" 2>&1 | cat > "$work/both.linux") || true
  if [ "$file_status" != "$linux_status" ] || [ "$pipe_status" != "$linux_status" ]; then
    fail "quorvelin.exe $case: status $file_status to files, $pipe_status through a pipe; Linux: $linux_status"
  elif ! cmp -s <(as_linux "$work/out.file") "$work/out.linux" || ! cmp -s <(as_linux "$work/err.file") "$work/err.linux" ||
       ! cmp -s <(as_linux "$work/both.pipe") "$work/both.linux"; then
    fail "quorvelin.exe $case: its output differs from the Linux program's"
    diff <(as_linux "$work/out.file") "$work/out.linux" | head -5 >&2 || true
  else
    echo "quorvelin.exe $case: status $linux_status and output as on Linux, to files and through a pipe"
  fi
done
echo "(the outputs' checks took $((SECONDS - output_start)) s)"

echo "== the player in a window"
# Processes killed at random moments (the kill loop) can leave behind the prefix's desktop, made
# while there was no display, and no window opens on it: the player starts with nothing running.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w || true
shots="$build/test-shots"
rm -rf "$shots"
mkdir -p "$shots"
display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
sleep 1
# A program folder of its own: the programs and what they find beside them.
program="$work/program"
mkdir -p "$program"
cp -r "$build/quorvelin.exe" "$build/SDL2.dll" "$build/fonts" "$program/"
mkdir -p "$program/system"
cp "$here/system/select.wav" "$program/system/"

window_named() {  # NAME: the id of the first window with that exact name, waiting up to 30 s
  local id="" i
  for i in $(seq 1 60); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.5
  done
  return 1
}
press() {  # KEY...: each held 150 ms, as a player presses it
  local k
  for k in "$@"; do xdotool keydown "$k"; sleep 0.15; xdotool keyup "$k"; sleep 0.35; done
}
client_shot() {  # WINDOW FILE: the window's picture as it is on the screen
  local geometry
  geometry=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {printf "%dx%d+%d+%d", w, h, x, y}')
  import -window root -crop "$geometry" +repage "$2"
}
wait_exit() {  # PID: true when it ends within 20 s
  local i
  for i in $(seq 1 40); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.5; done
  return 1
}

(cd "$program" && quiet "$wine" quorvelin.exe --scale 2) &
player=$!
if id=$(window_named Quorvelin); then
  sleep 2
  timeout 5 xdotool windowfocus --sync "$id" || true
  client_shot "$id" "$shots/title.png"
  convert "$shots/title.png" -filter point -resize 50% "$shots/title-1x.png"
  # The title's background moves by one pixel a frame and repeats after 32.
  shot_args=()
  for t in $(seq 1 32); do shot_args+=(--shot "$t:$work/linux-$t.png"); done
  mkdir -p "$work/linux-program"
  "$linux_replay" --program-dir "$work/linux-program" --turns 32 "${shot_args[@]}" >/dev/null
  same=""
  for t in $(seq 1 32); do
    [ "$(compare -metric AE "$work/linux-$t.png" "$shots/title-1x.png" null: 2>&1)" = 0 ] && same=$t && break
  done
  if [ -n "$same" ]; then echo "the title is the Linux replay tool's picture of turn $same, pixel for pixel"
  else fail "the title differs from every picture of the Linux replay tool"; fi
  # Down twice, from Start past the greyed Load: Option; once more: Exit; the jump key confirms.
  press Down Down
  client_shot "$id" "$shots/option-row.png"
  press Down
  sleep 1  # the menu locks the keys for a few frames after the cursor moves
  press space
  wait_exit "$player" || fail "the player did not end after Exit"
  record=$(od -An -c "$program/system/config.dat" 2>/dev/null | tr -s ' ' | tr -d '\n' || true)
  if [ "$(cat "$program/system/config.dat" 2>/dev/null)" = $'#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,""\r' ]; then
    echo "system\\config.dat written at close, as the Linux program writes it"
  else
    fail "system\\config.dat after Exit: $record"
  fi
else
  fail "the player showed no window"
fi
kill "$player" 2>/dev/null || true

echo "== play in the window"
play_start=$SECONDS
# What Linux draws of the sample game's stage before the player moves (the title differs in 35,000 pixels).
(cd "$here" && "$linux_replay" --program-dir "$work/linux-program" --turns 40 --tap Space@33 \
  --shot "39:$work/meadow-stage.png" -- games/meadow/meadow.qvg >/dev/null)
ground_below_player() {  # SHOT: how far below the player the ground's top is (the view keeps the player at 100,100)
  { convert "$1" -crop 24x104+100+120 +repage -fill black +opaque "#C4703C" -format "%@" info: 2>/dev/null || echo +0; } |
    sed 's/.*+//'
}
differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
(cd "$program" && exec "$wine" quorvelin.exe --scale 2 "$meadow" 2>/dev/null) &
player=$!  # Wine itself, so that the kill below ends the program before the hand-over's first copy starts
if id=$(window_named "$meadow_title"); then
  sleep 2
  timeout 5 xdotool windowfocus --sync "$id" || true
  press space
  sleep 1
  client_shot "$id" "$shots/stage.png"
  # Right, and at once a jump onto the step ahead; a picture in the air, then one further on.
  xdotool keydown Right
  sleep 0.1
  xdotool keydown space
  sleep 0.15
  client_shot "$id" "$shots/jump.png"
  sleep 0.2
  xdotool keyup space
  sleep 1.5
  client_shot "$id" "$shots/run.png"
  xdotool keyup Right
  for f in stage jump run; do convert "$shots/$f.png" -filter point -resize 50% "$work/$f-1x.png"; done
  # Below the timer (its outline ends at row 25) only the enemies, which move by the clock's seed,
  # may differ from Linux's stage.
  for f in meadow-stage stage-1x; do convert "$work/$f.png" -crop 224x198+0+26 +repage "$work/$f-below.png"; done
  stage_diff=$(differing "$work/meadow-stage-below.png" "$work/stage-1x-below.png")
  run_diff=$(differing "$work/stage-1x.png" "$work/run-1x.png")
  ground_stage=$(ground_below_player "$work/stage-1x.png") ground_jump=$(ground_below_player "$work/jump-1x.png")
  if [ "$stage_diff" -lt 1000 ] && [ "$run_diff" -gt 10000 ] &&
     [ "$ground_jump" -gt $((ground_stage + 20)) ]; then
    echo "the stage as Linux draws it, below the timer but for $stage_diff pixels; in the air the ground is" \
      "$((ground_jump - ground_stage)) pixels further down; running on, $run_diff pixels of 50176 changed"
  else
    fail "play: $stage_diff pixels off Linux's stage, ground $ground_stage then" \
      "$ground_jump in the air, $run_diff pixels changed running"
  fi
else
  fail "the player showed no window for the sample game"
fi
kill "$player" 2>/dev/null || true
wait_exit "$player" || true
echo "(play's checks took $((SECONDS - play_start)) s)"

answer_box() {  # BOX: presses OK; false when the box stays
  # Without a window manager the keyboard reaches the box only once Wine has
  # given it the focus, which can take a few tries.
  local try
  for try in 1 2 3 4 5; do
    timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || true
    sleep 0.5
    xdotool key Return
    sleep 1
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0
  done
  return 1
}

(cd "$program" && exec "$wine" quorvelin.exe --scale 2 'Z:\nowhere\missing.qvg' 2>/dev/null) &
player=$!  # Wine itself, so that the kill below ends the program
box=$(window_named Error || window_named エラー || true)
if [ -n "$box" ]; then
  sleep 1
  client_shot "$box" "$shots/missing-game.png"
  echo "a message box for the missing game: $(xdotool getwindowname "$box")"
  answer_box "$box" || fail "the message box did not close on Return"
  if id=$(window_named Quorvelin); then client_shot "$id" "$shots/after-message.png"
  else fail "no game window after the message"; fi
else
  fail "no message box for a missing game"
fi
kill "$player" 2>/dev/null || true
wait_exit "$player" || true

echo "== started as Windows starts it: from a console, and from Explorer"
console_start=$SECONDS
start_like="$build/tests/start_like_windows.exe"
exe="Z:${program//\//\\}\\quorvelin.exe"
# From a console and with no handles of its own, the program writes to that console.
for case in "--help" "--check tests/fixtures/play_edge.qvg" "--check --strict tests/fixtures/play_edge.qvg" "--frobnicate" \
    "--check nothing.qvg"; do
  read -ra words <<< "$case"
  linux_status=0 console_status=0
  (cd "$here" && "$linux_player" "${words[@]}" > "$work/both.linux" 2>&1) || linux_status=$?
  (cd "$here" && "$wine" "$start_like" console "$exe" "${words[@]}" > "$work/console.text") || console_status=$?
  if [ "$console_status" = "$linux_status" ] &&
     cmp -s <(as_linux "$work/console.text") <(sed 's/ *$//' "$work/both.linux"); then
    echo "quorvelin.exe $case from a console: its text there and status $linux_status, as on Linux"
  else
    fail "quorvelin.exe $case from a console: status $console_status (Linux: $linux_status)"
    diff <(as_linux "$work/console.text") <(sed 's/ *$//' "$work/both.linux") | head -5 >&2 || true
  fi
done
# Once its window is open, the player lets go of the console: closing it or Ctrl+C there does not end the game.
if (cd "$program" && "$wine" "$start_like" leaves "$exe" --scale 2 2>/dev/null); then
  echo "started from a console, the player lets go of it once its window is open; a Ctrl+C there does not end it"
else
  fail "the player started from a console stayed on it, or ended"
fi
# From Explorer nothing can show standard error: the error that ends the program is a message box.
(cd "$program" && "$wine" "$start_like" explorer "$exe" --scale 99) &
starter=$!
box=$(window_named Error || window_named エラー || true)
if [ -n "$box" ]; then
  sleep 1
  client_shot "$box" "$shots/error-without-console.png"
  answer_box "$box" || fail "the error's message box did not close on Return"
  explorer_status=0
  wait "$starter" || explorer_status=$?
  if [ "$explorer_status" = 2 ]; then echo "from Explorer: the bad option's error in a message box, status 2"
  else fail "from Explorer: status $explorer_status after the error, not 2"; fi
else
  fail "from Explorer: no message box for a bad option"
  kill "$starter" 2>/dev/null || true
fi
echo "(the console's and Explorer's checks took $((SECONDS - console_start)) s)"

echo "== a second start hands its game to the first"
hand_over_start=$SECONDS
(cd "$program" && exec "$wine" quorvelin.exe --scale 2 2>/dev/null) &
first=$!
if id=$(window_named Quorvelin); then
  sleep 1
  # A path longer than any a later copy may give (25,000 characters, 75,000 bytes) is refused whole.
  long="Z:\\$(printf 'あ%.0s' $(seq 1 25000)).qvg"
  (cd "$program" && timeout 30 "$wine" quorvelin.exe "$long" > /dev/null 2>&1) || fail "the second start with a long path"
  sleep 1
  if kill -0 "$first" 2>/dev/null && [ "$(xdotool getwindowname "$id")" = Quorvelin ]; then
    echo "a path too long to hand over is refused; the first copy plays on, unchanged"
  else
    fail "after a path too long to hand over: the first copy's window is $(xdotool getwindowname "$id" 2>&1)"
  fi
  second_status=0
  (cd "$program" && timeout 30 "$wine" quorvelin.exe "$meadow") || second_status=$?
  name=""
  for i in $(seq 1 20); do
    name=$(xdotool getwindowname "$id" 2>/dev/null || true)
    [ "$name" = "$meadow_title" ] && break
    sleep 0.5
  done
  client_shot "$id" "$shots/handed-over.png"
  if [ "$second_status" = 0 ] && [ "$name" = "$meadow_title" ]; then
    echo "the second start ended at once and the first copy opened its game: \"$name\""
  else
    fail "the second start (status $second_status) did not hand its game over: the window is \"$name\""
  fi
else
  fail "the first copy showed no window"
fi
kill "$first" 2>/dev/null || true
echo "(the hand-over's checks took $((SECONDS - hand_over_start)) s)"

echo "== the distributable"
"$here/scripts/package-windows.sh" >/dev/null
version=$(sed -n 's/^project(quorvelin VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
name="quorvelin-$version-win64"
# The ZIP's folder runs as it stands.
(cd "$work" && unzip -q "$build/$name.zip")
if (cd "$here" && quiet "$wine" "$work/$name/quorvelin-replay.exe" --program-dir "$work/zip-program" \
      --verify tests/recordings/meadow.args); then
  echo "$name.zip: its replay tool verifies a recorded session"
else
  fail "the replay tool from $name.zip"
fi
# The installer, silently: programs, Start-menu entries and the association in; out again, saves kept.
drive_c="$WINEPREFIX/drive_c"
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvelin"
quiet "$wine" "$build/$name-setup.exe" /S '/D=C:\Quorvelin' || fail "the installer"
for f in quorvelin.exe quorvelin-replay.exe SDL2.dll fonts/ipagp.ttf system/select.wav games/meadow/meadow.qvg \
         uninstall.exe; do
  [ -f "$drive_c/Quorvelin/$f" ] || fail "the installer did not install $f"
done
for f in "Quorvelin.lnk" "Quorvelin Editor.lnk" "Uninstall Quorvelin.lnk"; do
  [ -f "$menu/$f" ] || fail "no Start-menu entry $f"
done
quiet "$wine" reg query 'HKLM\Software\Classes\.qvg' | grep -q Quorvelin.Game || fail "no .qvg association"
if (cd "$here" && quiet "$wine" 'C:\Quorvelin\quorvelin-replay.exe' --program-dir "$work/installed-program" \
      --verify tests/recordings/caverns.args); then
  echo "installed silently; the installed replay tool verifies a recorded session"
else
  fail "the installed replay tool"
fi
echo saved > "$drive_c/Quorvelin/system/Meadow.sav"
printf '#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,""\r\n' > "$drive_c/Quorvelin/system/config.dat"
# _?= keeps the uninstaller in place, so this waits for it (it cannot remove itself then).
quiet "$wine" 'C:\Quorvelin\uninstall.exe' /S '_?=C:\Quorvelin' || fail "the uninstaller"
left=$(cd "$drive_c/Quorvelin" && find . -type f ! -name uninstall.exe | sort | tr '\n' ' ')
if [ "$left" = "./system/Meadow.sav ./system/config.dat " ] && [ ! -d "$menu" ] &&
   ! quiet "$wine" reg query 'HKLM\Software\Classes\Quorvelin.Game' >/dev/null 2>&1; then
  echo "uninstalled silently; the configuration and the save stay"
else
  fail "after uninstalling: files left: $left"
fi

exit $failed
