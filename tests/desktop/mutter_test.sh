#!/usr/bin/env bash
# The program on GNOME's own compositor, as a Wayland session starts it:
# mutter headless with its Xwayland, on a private session bus and runtime
# folder, the relay simulator on a free port, and the program copied into a
# folder of its own.
#   a) started with the session's environment (WAYLAND_DISPLAY, DISPLAY,
#      XDG_SESSION_TYPE=wayland, no QT_QPA_PLATFORM) and qt6-wayland
#      installed: an X window of 959x605 at the bottom right, kept above
#   b) a native Wayland window (foot) focused: `liaison --toggle` hides the
#      window, a second one shows it
#   c) a second plain start exits 0 within 5 s, shows no window, and the
#      relay still sees one poller
#   d) after SIGKILL of the first copy, a new start shows its window
#   e) a Wayland session without an X display: it starts all the same, on
#      Qt's Wayland platform
# Everything it starts ends with it.
#
#   bash tests/desktop/mutter_test.sh <build dir>
set -euo pipefail

build=$(cd "${1:?usage: mutter_test.sh <build dir>}" && pwd)
say() { echo "desktop test: $*"; }
fail() {
  echo "desktop test: FAIL $*" >&2
  for log in "$scratch"/*.log; do [ -f "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }; done
  exit 1
}
skip() { echo "desktop test: SKIP $*"; exit 77; }

for tool in mutter foot dbus-daemon xdotool xprop xwininfo curl; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/common.sh installs it)"
done
[ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so ] ||
  ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
  fail "qt6-wayland is missing (tools/common.sh installs it)"

scratch=$(mktemp -d /tmp/liaison-desktop-test.XXXXXX)
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    for _ in $(seq 1 50); do kill -0 "${pids[$i]}" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "${pids[$i]}" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

# Polls a condition every 0.1 s for at most $1 seconds.
wait_for() {
  local limit=$1; shift
  local end=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}

# A session of its own: runtime folder, session bus, compositor.
export XDG_RUNTIME_DIR=$scratch/run
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 3>"$scratch/bus.address" 4>"$scratch/bus.pid"
pids+=("$(cat "$scratch/bus.pid")")
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$scratch/bus.address")
export DBUS_SESSION_BUS_ADDRESS

wayland_name=liaison-test-$$
mutter --headless --wayland --virtual-monitor 1920x1080 --wayland-display="$wayland_name" \
  >"$scratch/mutter.log" 2>&1 &
pids+=($!)
wait_for 30 grep -q "Using public X11 display" "$scratch/mutter.log" || fail "mutter did not start"
display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$scratch/mutter.log" | head -n 1)
have_auth() { compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*" >/dev/null; }
wait_for 10 have_auth || fail "mutter wrote no Xwayland authority file"
# What a GNOME Wayland session gives its programs; no QT_QPA_PLATFORM.
export WAYLAND_DISPLAY=$wayland_name DISPLAY=$display XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
XAUTHORITY=$(compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*" | head -n 1)
export XAUTHORITY
wait_for 20 xwininfo -root >/dev/null 2>&1 || fail "Xwayland on $DISPLAY does not answer"
say "mutter on $WAYLAND_DISPLAY, Xwayland on $DISPLAY"

# The relay simulator on a free port.
"$build/bin/relay-sim" --port 0 >"$scratch/relay-sim.log" 2>&1 &
pids+=($!)
wait_for 10 grep -qs "listening on" "$scratch/relay-sim.log" || fail "relay-sim did not start"
base=$(sed -n 's/.*listening on \([^ ]*\) .*/\1/p' "$scratch/relay-sim.log")

# The program in a folder of its own, which is then its data folder.
program=$scratch/program
mkdir "$program"
cp "$build/bin/liaison" "$build/bin/"liaison-*.so "$program/"
printf 'profile_base_url=%suser/\ntranslation_host=%s\nmaker_page_url=%sabout\n' "$base" \
  "$(sed 's|^http://||; s|/$||' <<<"$base")" "$base" >"$program/endpoints.ini"
# The account "desk", and the typed text is sent (GBK: 翻译 真/假, 账号).
printf ':::\xB7\xAD\xD2\xEB---->>\xD5\xE6\r\n:::\xB7\xAD\xD2\xEB2---->>\xBC\xD9\r\n:::\xD5\xCB\xBA\xC5---->>desk\r\n' \
  >"$program/setting.ini"

started=()
start_liaison() { # start_liaison <log name> [option]: the pid in $started_pid
  "$program/liaison" "${@:2}" >"$scratch/$1.log" 2>&1 &
  started_pid=$!
  pids+=("$started_pid")
}
# The program's main window (the largest visible one), or nothing.
main_window() {
  local id best="" best_area=0 w h
  for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=')"
    w=${WIDTH:-0} h=${HEIGHT:-0}
    if [ $((w * h)) -gt $best_area ]; then best=$id best_area=$((w * h)); fi
  done
  echo "$best"
}
has_window() { [ -n "$(main_window "$1")" ]; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
unmapped() { ! viewable "$1"; }
polls() { curl -s "${base}control/requests" | grep -o '"/relay/desk/api2.asp"' | wc -l; }

# a) Started as the desktop starts it.
start_liaison first
first=$started_pid
wait_for 20 has_window "$first" || fail "a) no window appeared"
window=$(main_window "$first")
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$X,$Y ${WIDTH}x$HEIGHT" = "961,425 959x605" ] || fail "a) window at $X,$Y ${WIDTH}x$HEIGHT, not 961,425 959x605"
xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "a) the window is not kept above"
grep -q "platform xcb; session type wayland" "$program/liaison.log" || fail "a) the log does not name the platform"
say "a) an X window of 959x605 at 961,425, kept above"

# b) A native Wayland window takes the focus; the command hides and shows.
foot --override=shell=/bin/sh >"$scratch/foot.log" 2>&1 &
pids+=($!)
x_focus_gone() { ! xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FOCUSED; }
wait_for 20 x_focus_gone || fail "b) foot did not take the focus"
"$program/liaison" --toggle 2>"$scratch/toggle1.log" || fail "b) --toggle failed"
wait_for 5 unmapped "$window" || fail "b) --toggle did not hide the window"
"$program/liaison" --toggle 2>"$scratch/toggle2.log" || fail "b) the second --toggle failed"
wait_for 5 viewable "$window" || fail "b) the second --toggle did not show the window"
# Mutter 48, busy with the unmap still, can drop the "above" that Qt gives
# the window before mapping it; the program asks again once it is on screen.
above() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
wait_for 5 above || fail "b) the shown window is not kept above"
say "b) with foot focused, --toggle hid the window and a second --toggle showed it"

# c) The account looked up in the first copy (its lookup button, on the
# account page in front at start), so it polls; then a second plain start.
polling() { [ "$(polls)" -ge 2 ]; }
looked_up() { curl -s "${base}control/requests" | grep -q '"/user/desk.txt"'; }
# A click while the window is still settling can be lost: clicked again
# until the profile is asked for.
for _ in 1 2 3; do
  xdotool mousemove $((X + 13 + 328 + 53)) $((Y + 44 + 36 + 20)) click 1
  wait_for 5 looked_up && break
done
wait_for 20 polling || fail "c) the first copy does not poll"
before_files=$(cd "$program" && find . -type f -printf '%p %s\n' | sort)
t0=$EPOCHREALTIME
start_liaison second
second=$started_pid
wait_for 5 eval '! kill -0 $second 2>/dev/null' || fail "c) the second start still runs after 5 s"
wait "$second" && status=0 || status=$?
[ $status -eq 0 ] || fail "c) the second start exited $status"
elapsed=$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
grep -q "already running" "$scratch/second.log" || fail "c) the second start did not say why it ended"
has_window "$second" && fail "c) the second start showed a window"
# It wrote nothing: the files as they were (the first copy's own log and
# chat log aside), and no start of a second copy in the log.
after_files=$(cd "$program" && find . -type f -printf '%p %s\n' | sort)
[ "$(grep -v -e liaison.log <<<"$before_files")" = "$(grep -v -e liaison.log <<<"$after_files")" ] ||
  fail "c) files of the data folder changed"
[ "$(grep -c "I app: started" "$program/liaison.log")" -eq 1 ] || fail "c) the second start wrote to the log"
count0=$(polls)
sleep 9
count1=$(polls)
# One poller asks every 3 s: 3 polls in 9 s, 4 at most; a second one
# would make it 6.
[ $((count1 - count0)) -le 4 ] || fail "c) $((count1 - count0)) polls in 9 s: more than one poller"
say "c) the second start ended with 0 after $elapsed s; $((count1 - count0)) polls in 9 s"

# d) A killed copy leaves its socket behind; the next start takes over.
kill -KILL "$first"
wait "$first" 2>/dev/null || true
start_liaison third
third=$started_pid
wait_for 20 has_window "$third" || fail "d) no window after the first copy was killed"
sleep 1
kill -0 "$third" || fail "d) the new start ended"
say "d) after SIGKILL of the first copy, a new start shows its window"

# e) No X display: Qt's Wayland platform. The window is the compositor's to
# place and cannot be seen from X; the program must run and say where.
kill -KILL "$third"
wait "$third" 2>/dev/null || true
DISPLAY='' XAUTHORITY='' start_liaison wayland-only
wayland_only=$started_pid
on_wayland() { [ "$(grep -c "platform wayland" "$program/liaison.log")" -ge 1 ]; }
wait_for 20 on_wayland || fail "e) the log names no Wayland platform"
sleep 1
kill -0 "$wayland_only" || fail "e) the program ended on a Wayland-only session"
"$program/liaison" --hide 2>"$scratch/hide.log" || fail "e) --hide failed"
grep -q "already running" "$scratch/hide.log" || fail "e) --hide did not reach the copy"
say "e) without an X display it runs on Qt's Wayland platform and takes commands"
say "PASS"
