#!/usr/bin/env bash
# The program on KDE Plasma's compositor, as a Plasma Wayland session starts
# it: KWin on a virtual output with its Xwayland, KDE's portal and shortcut
# service (inside KWin), on a private session bus, home and runtime folder.
#   a) an X window of 959x605 at 961,425, kept above
#   b) Plasma 5.27 binds F2 as the portal session starts. Plasma 6 binds
#      it only through BindShortcuts, which opens System Settings: the
#      program waits for the operator's click. Before it: no BindShortcuts,
#      System Settings not asked for, F2 not listed, the program's X grab
#      still held. Then a click on the 我的账户 tab and on the button
#      添加 F2 系统快捷键 (KWin's own pointer, as a mouse) binds it. Either
#      way: KDE's shortcut service lists the program's shortcut with F2,
#      the log says it is bound, and the program's X grab of F2 is gone
#      (the desktop delivers each press once)
#   c) F2 pressed as KWin's own input (its fake-input protocol, as a real
#      keyboard): with a native Wayland window (zenity) focused it hides the
#      window and a second press shows it; with the program focused one
#      press hides it once (no second toggle from the X grab)
#   d) with the Wayland window focused, `liaison --toggle` hides and shows
#   e) a second plain start exits 0 and leaves one copy
#   f) Plasma 6: the next start finds F2 kept, bound without a click and
#      without System Settings
# Everything it starts ends with it. Plasma 5.27 and Plasma 6 alike.
#
#   bash tests/desktop/kwin_test.sh <build dir>
#   bash tests/desktop/kwin_test.sh --installed /usr/bin/liaison
#                     an installed copy, run where it lies: its data folder
#                     is then the session's ~/.local/share/liaison
# With KWIN_TEST_KEEP=<folder> the session's logs (KWin, the portals, the
# program, the portal traffic on the bus) are copied there at the end.
set -euo pipefail

usage="usage: kwin_test.sh <build dir> | --installed <program>"
installed=""
if [ "${1:-}" = --installed ]; then
  installed=${2:?$usage}
  [ -x "$installed" ] || { echo "kwin test: $installed is not a program" >&2; exit 1; }
else
  build=$(cd "${1:?$usage}" && pwd)
fi
here=$(cd "$(dirname "$0")" && pwd)
say() { echo "kwin test: $*"; }
fail() {
  echo "kwin test: FAIL $*" >&2
  for log in "${scratch:-/nonexistent}"/*.log "${data:-/nonexistent}"/liaison.log; do
    [ -f "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}

protocol=/usr/share/plasma-wayland-protocols/fake-input.xml
# Plasma 6 runs on KDE Frameworks 6, with their own tools. (Not `ldd | grep
# -q`: grep's early exit can end ldd with SIGPIPE, which pipefail reports.)
kwin_libraries=$(ldd "$(command -v kwin_wayland || echo /usr/bin/kwin_wayland)" 2>/dev/null || true)
if [[ $kwin_libraries == *libKF6* ]]; then
  plasma=6 sycoca=kbuildsycoca6
else
  plasma=5 sycoca=kbuildsycoca5
fi
for tool in kwin_wayland "$sycoca" zenity dbus-daemon dbus-update-activation-environment busctl dbus-monitor \
  wayland-scanner cc xdotool xprop xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/common.sh installs it)"
done
[ -f "$protocol" ] || fail "$protocol is missing (plasma-wayland-protocols)"
portal_kde=""
for candidate in /usr/lib/*/libexec/xdg-desktop-portal-kde /usr/libexec/xdg-desktop-portal-kde; do
  [ -x "$candidate" ] && { portal_kde=$candidate; break; }
done
[ -n "$portal_kde" ] || fail "xdg-desktop-portal-kde is missing"
[ -x /usr/libexec/xdg-desktop-portal ] || fail "xdg-desktop-portal is missing"

scratch=$(mktemp -d /tmp/liaison-kwin-test.XXXXXX)
# Every process of this session carries the scratch folder in its
# environment (bus-activated portals and KWin's children too): the cleanup
# finds them all by it and by nothing broader.
ours() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/} pid=${pid%/environ}
    [ "$pid" = $$ ] && continue
    grep -qsF "XDG_RUNTIME_DIR=$scratch/run" "$environ" 2>/dev/null && echo "$pid"
  done
  return 0
}
cleanup() {
  set +e
  local pids log
  if [ -n "${KWIN_TEST_KEEP:-}" ]; then
    mkdir -p "$KWIN_TEST_KEEP"
    for log in "$scratch"/*.log "$scratch"/*.ppm "${data:-/nonexistent}"/liaison.log; do
      [ -f "$log" ] && cp "$log" "$KWIN_TEST_KEEP/"
    done
  fi
  pids=$(ours)
  [ -n "$pids" ] && kill $pids 2>/dev/null
  for _ in $(seq 1 30); do
    pids=$(ours)
    [ -z "$pids" ] && break
    sleep 0.1
  done
  [ -n "$pids" ] && kill -KILL $pids 2>/dev/null
  fusermount3 -u -z "$scratch/run/doc" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

wait_for() {
  local limit=$1; shift
  local end=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}

# The key client, built against the protocol's generated code.
wayland-scanner client-header "$protocol" "$scratch/fake-input-client-protocol.h"
wayland-scanner private-code "$protocol" "$scratch/fake-input-protocol.c"
cc -O1 -I"$scratch" -o "$scratch/kwin_key" "$here/kwin_key.c" "$scratch/fake-input-protocol.c" -lwayland-client ||
  fail "cannot build the key client"
cc -O1 -o "$scratch/x_key_free" "$here/x_key_free.c" -lX11 || fail "cannot build the grab checker"
cc -O1 -o "$scratch/x_window_pixels" "$here/x_window_pixels.c" -lX11 || fail "cannot build the pixel reader"

# A session of its own.
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$HOME/.local/share/applications"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS XDG_CONFIG_HOME XDG_DATA_HOME \
  XDG_CACHE_HOME
export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland KDE_SESSION_VERSION=$plasma
dbus-daemon --session --fork --nopidfile --print-address=3 3>"$scratch/bus.address"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$scratch/bus.address")
export DBUS_SESSION_BUS_ADDRESS
# What the program and the portals say to each other: which methods the
# program asked (b, f), and for the kept logs.
dbus-monitor --session "interface='org.freedesktop.portal.GlobalShortcuts'" \
  "interface='org.freedesktop.impl.portal.GlobalShortcuts'" "interface='org.freedesktop.portal.Request'" \
  "interface='org.freedesktop.impl.portal.Request'" "interface='org.freedesktop.host.portal.Registry'" \
  "interface='org.freedesktop.portal.OpenURI'" "interface='org.freedesktop.Application'" \
  >"$scratch/portal-traffic.log" 2>&1 &
asked() { # how often the program asked the portal's method $1
  grep -c "interface=org.freedesktop.portal.GlobalShortcuts; member=$1\$" "$scratch/portal-traffic.log" || true
}

# KWin may carry a file capability that a container cannot grant; a copy
# carries none. KWin 6 in a session this bare finds no program's desktop
# entry (not even its own portal's), so the entry that grants the key client
# KWin's fake input (below) is not enough there: KWin's switch for test
# sessions lifts that check (the check that the program is who it says it is
# stays).
cp /usr/bin/kwin_wayland "$scratch/kwin_wayland"
wayland_name=liaison-kwin-$$
KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 "$scratch/kwin_wayland" --virtual --xwayland --socket "$wayland_name" --width 1920 --height 1080 \
  >"$scratch/kwin.log" 2>&1 &
kwin=$!
xwayland_display() {
  # The number on the command line of KWin's Xwayland child; KWin 6 starts
  # that child only at the first X client, and until then the display is
  # the one whose X socket KWin holds.
  local child inodes inode
  for child in $(pgrep -P "$kwin" Xwayland); do
    tr '\0' '\n' <"/proc/$child/cmdline" | grep -m 1 '^:[0-9]*$' && return 0
  done
  inodes=$(find "/proc/$kwin/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null | tr -dc '0-9\n')
  for inode in $inodes; do
    awk -v inode="$inode" '$7 == inode && $8 ~ /^\/tmp\/\.X11-unix\/X[0-9]+$/ { sub(/.*X/, ":", $8); print $8 }' \
      /proc/net/unix
  done | head -n 1
}
wait_for 30 eval '[ -n "$(xwayland_display)" ]' || fail "KWin offers no X display"
export WAYLAND_DISPLAY=$wayland_name DISPLAY=$(xwayland_display)
wait_for 20 xwininfo -root >/dev/null 2>&1 || fail "Xwayland on $DISPLAY does not answer"
# KDE's portal opens System Settings at its Shortcuts page with a URL
# (systemsettings://kcm_keys/...), through xdg-open where there is one:
# here a stand-in that notes the URL, and the test plays the operator who
# looks at the page and closes it.
mkdir "$scratch/bin"
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$scratch/opened.log" >"$scratch/bin/xdg-open"
chmod +x "$scratch/bin/xdg-open"
: >"$scratch/opened.log"
opened() { grep -c "^systemsettings://kcm_keys/" "$scratch/opened.log" || true; }
PATH=$scratch/bin:$PATH dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY XDG_CURRENT_DESKTOP \
  XDG_SESSION_TYPE HOME XDG_RUNTIME_DIR KDE_SESSION_VERSION PATH
# Its log says what it was asked for the shortcuts.
PATH=$scratch/bin:$PATH QT_FORCE_STDERR_LOGGING=1 QT_LOGGING_RULES="xdp-kde-GlobalShortcuts.debug=true" \
  "$portal_kde" >"$scratch/portal-kde.log" 2>&1 &
wait_for 20 busctl --user status org.freedesktop.impl.portal.desktop.kde >/dev/null 2>&1 ||
  fail "xdg-desktop-portal-kde did not start"
/usr/libexec/xdg-desktop-portal >"$scratch/portal.log" 2>&1 &
has_shortcuts_portal() {
  busctl --user get-property org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop \
    org.freedesktop.portal.GlobalShortcuts version >/dev/null 2>&1
}
wait_for 20 has_shortcuts_portal || fail "the portal offers no GlobalShortcuts"
say "KWin on $WAYLAND_DISPLAY, Xwayland on $DISPLAY, portal up"

# KWin lets only programs named by a desktop entry use its fake input.
printf '[Desktop Entry]\nType=Application\nName=kwin_key\nExec=%s\nNoDisplay=true\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n' \
  "$scratch/kwin_key" >"$HOME/.local/share/applications/kwin_key.desktop"
$sycoca --noincremental >"$scratch/sycoca.log" 2>&1 || fail "$sycoca failed"
kwin_input() { # a key or a click as KWin's input; the first try can precede KWin's reading of the entries
  local try
  for try in 1 2 3; do
    "$scratch/kwin_key" "$@" 2>>"$scratch/key.log" && return 0
    $sycoca --noincremental >>"$scratch/sycoca.log" 2>&1
    sleep 1
  done
  return 1
}
press_f2() { kwin_input 60; }
click_at() { kwin_input click "$1" "$2"; }

if [ -n "$installed" ]; then
  # Installed for all users: it keeps its files in the user's data folder.
  liaison=$installed data=$HOME/.local/share/liaison
else
  # The program in a folder of its own, which is then its data folder.
  data=$scratch/program liaison=$scratch/program/liaison
  mkdir "$data"
  cp "$build/bin/liaison" "$build/bin/"liaison-*.so "$data/"
fi
start_liaison() { # start_liaison <log name> [option]: the pid in $started_pid
  (cd "$HOME" && exec "$liaison" "${@:2}") >"$scratch/$1.log" 2>&1 &
  started_pid=$!
}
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
viewable() { xwininfo -id "$window" 2>/dev/null | grep -q IsViewable; }
unmapped() { ! viewable; }
state() { xprop -id "$window" _NET_WM_STATE 2>/dev/null; }
x_focused() { state | grep -q _NET_WM_STATE_FOCUSED; }
x_focus_gone() { ! x_focused; }

# a) Started as the desktop starts it.
start_liaison first
first=$started_pid
wait_for 20 has_window "$first" || fail "a) no window appeared"
window=$(main_window "$first")
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$X,$Y ${WIDTH}x$HEIGHT" = "961,425 959x605" ] || fail "a) window at $X,$Y ${WIDTH}x$HEIGHT, not 961,425 959x605"
state | grep -q _NET_WM_STATE_ABOVE || fail "a) the window is not kept above"
say "a) an X window of 959x605 at 961,425, kept above"

# b) The shortcut as KDE's shortcut service lists it: a component of the
# program's portal session, holding Qt's F2 (0x01000031 = 16777265).
components() {
  busctl --user call org.kde.kglobalaccel /kglobalaccel org.kde.KGlobalAccel allComponents |
    grep -o '"/component/[^"]*"' | tr -d '"'
}
listed_f2() {
  local component
  for component in $(components); do
    busctl --user call org.kde.kglobalaccel "$component" org.kde.kglobalaccel.Component allShortcutInfos \
      2>/dev/null | grep -q '"toggle" .* 1 16777265 ' && return 0
  done
  return 1
}
in_log() { grep -c -F "$1" "$data/liaison.log" || true; }
bound_text='F2 bound through the desktop'"'"'s global shortcuts, as "F2"'
waiting_text='F2 not bound yet; binding it opens System Settings, so it waits for a click'
clicked_text='binding F2 through the desktop, on the operator'"'"'s click'
bound() { [ "$(in_log "$bound_text")" -ge "${1:-1}" ]; }
ms_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%d", (b - a) * 1000 }'; }
if [ $plasma = 6 ]; then
  waiting() { [ "$(in_log "$waiting_text")" -ge 1 ]; }
  wait_for 15 waiting || fail "b) the program does not wait for a click to bind F2"
  # Long enough for anything asked at start to show on the bus.
  sleep 1
  [ "$(asked CreateSession)" -ge 1 ] || fail "b) the portal was never asked for a session"
  [ "$(asked BindShortcuts)" -eq 0 ] || fail "b) BindShortcuts was asked before the click"
  [ "$(opened)" -eq 0 ] || fail "b) System Settings was asked for before the click: $(cat "$scratch/opened.log")"
  listed_f2 && fail "b) F2 is bound before the click"
  bound && fail "b) the log says F2 is bound before the click"
  "$scratch/x_key_free" && fail "b) the program does not hold F2 on Xwayland while the desktop does not"
  say "b) before the click: it waits; no BindShortcuts, System Settings not asked for, F2 not listed, X grab held"
  "$scratch/x_window_pixels" shot "$window" "$scratch/window-before-click.ppm" ||
    fail "b) the window's pixels cannot be read"
  # The operator's clicks: on 在线客服 (as one back from a chat), on the
  # 我的账户 tab, then on the button at the right of the notice row; a
  # click that misses the tab leaves the button hidden. The layout table
  # puts the tabs at 13,44 of the window, the row at 83,90 of the tabs
  # (808x28), its button in the last 150 pixels. The captions' width
  # depends on the fonts (CJK ones, or the boxes drawn where there are
  # none): the tabs are found as the light runs along a row of the strip 4
  # pixels below its top, on the dark picture behind it.
  tabs=$("$scratch/x_window_pixels" runs "$window" $((44 + 4)) | awk '$2 - $1 >= 20')
  tab=$(sed -n 3p <<<"$tabs") chat_tab=$(sed -n 1p <<<"$tabs")
  [ -n "$tab" ] || fail "b) no third tab along the strip (light runs: $(tr '\n' ' ' <<<"$tabs"))"
  tab_x=$((X + (${tab% *} + ${tab#* }) / 2)) tab_y=$((Y + 44 + 10))
  chat_tab_x=$((X + (${chat_tab% *} + ${chat_tab#* }) / 2))
  button_x=$((X + 13 + 83 + 808 - 75)) button_y=$((Y + 44 + 90 + 14))
  say "b) tabs along the strip at x $(tr '\n' ',' <<<"$tabs" | sed 's/,$//; s/ /-/g') of the window"
  clicked() { [ "$(in_log "$clicked_text")" -ge 1 ]; }
  # A click while the window is still settling can be lost: clicked again
  # until the log says the button was pressed.
  for _ in 1 2 3; do
    click_at "$chat_tab_x" "$tab_y" || fail "b) KWin refused the fake input"
    sleep 0.3
    click_at "$tab_x" "$tab_y" || fail "b) KWin refused the fake input"
    sleep 0.3
    t_click=$EPOCHREALTIME
    click_at "$button_x" "$button_y" || fail "b) KWin refused the fake input"
    wait_for 3 clicked && break
  done
  clicked || fail "b) clicks on 我的账户 at $tab_x,$tab_y and the button at $button_x,$button_y did nothing"
  wait_for 15 bound || fail "b) the log does not say F2 is bound after the click"
  bound_ms=$(ms_since "$t_click")
  wait_for 5 listed_f2 || fail "b) KDE's shortcut service lists no toggle shortcut on F2 after the click"
  listed_ms=$(ms_since "$t_click")
  [ "$(asked BindShortcuts)" -eq 1 ] || fail "b) BindShortcuts was asked $(asked BindShortcuts) times for one click"
  wait_for 5 eval '[ "$(opened)" -eq 1 ]' || fail "b) the portal did not ask for System Settings' Shortcuts page"
  "$scratch/x_window_pixels" shot "$window" "$scratch/window-after-click.ppm" || true
  say "b) clicked 在线客服 at $chat_tab_x,$tab_y, 我的账户 at $tab_x,$tab_y, the button at $button_x,$button_y"
  say "b) bound after $bound_ms ms, listed after $listed_ms ms; BindShortcuts asked once;" \
    "the portal asked for $(head -n 1 "$scratch/opened.log")"
else
  wait_for 15 listed_f2 || fail "b) KDE's shortcut service lists no toggle shortcut on F2"
  wait_for 5 bound || fail "b) the log does not say F2 is bound"
  [ "$(opened)" -eq 0 ] || fail "b) System Settings was asked for at start: $(cat "$scratch/opened.log")"
  [ "$(asked BindShortcuts)" -eq 0 ] || fail "b) BindShortcuts was asked although the session start bound F2"
fi
wait_for 5 "$scratch/x_key_free" || fail "b) the program still grabs F2 on Xwayland while the desktop delivers it"
listing=$(for component in $(components); do
  echo "$component: $(busctl --user call org.kde.kglobalaccel "$component" org.kde.kglobalaccel.Component \
    allShortcutInfos 2>&1 | grep -o '"toggle" .*' | cut -c1-200)"
done | grep '"toggle"')
say "b) kglobalaccel lists $listing"
say "b) the log says it is bound; no X grab of F2 is left"
echo "$listing" >"$scratch/shortcut-components.log"

# c) A native Wayland window takes the focus; F2 as the compositor's input.
GDK_BACKEND=wayland zenity --entry --text "kwin test" >"$scratch/zenity.log" 2>&1 &
wait_for 20 x_focus_gone || fail "c) zenity did not take the focus"
press_f2 || fail "c) KWin refused the fake input"
wait_for 5 unmapped || fail "c) F2 with zenity focused did not hide the window"
press_f2 || fail "c) the second F2 could not be pressed"
wait_for 5 viewable || fail "c) a second F2 with zenity focused did not show the window"
wait_for 5 x_focused || fail "c) the shown window did not take the focus"
press_f2 || fail "c) the third F2 could not be pressed"
wait_for 5 unmapped || fail "c) F2 with the program focused did not hide the window"
# A second toggle from the same press would show it again at once.
sleep 1
unmapped || fail "c) one F2 toggled twice"
press_f2 || fail "c) the fourth F2 could not be pressed"
wait_for 5 viewable || fail "c) F2 did not show the window again"
say "c) F2 as KWin input: hid and showed with zenity focused, hid once with the program focused"

# d) The command, with a Wayland window focused again.
GDK_BACKEND=wayland zenity --entry --text "kwin test 2" >"$scratch/zenity2.log" 2>&1 &
wait_for 20 x_focus_gone || fail "d) the second zenity did not take the focus"
"$liaison" --toggle 2>"$scratch/toggle1.log" || fail "d) --toggle failed"
wait_for 5 unmapped || fail "d) --toggle did not hide the window"
"$liaison" --toggle 2>"$scratch/toggle2.log" || fail "d) the second --toggle failed"
wait_for 5 viewable || fail "d) the second --toggle did not show the window"
say "d) --toggle hid the window and a second --toggle showed it"

# e) One copy.
start_liaison second
second=$started_pid
wait_for 5 eval '! kill -0 $second 2>/dev/null' || fail "e) the second start still runs after 5 s"
wait "$second" && status=0 || status=$?
[ $status -eq 0 ] || fail "e) the second start exited $status"
grep -q "already running" "$scratch/second.log" || fail "e) the second start did not say why it ended"
[ "$(grep -c "I app: started" "$data/liaison.log")" -eq 1 ] || fail "e) a second copy started"
kill -0 "$first" || fail "e) the first copy ended"
say "e) a second start ended with 0; one copy runs"

# f) KDE keeps the binding: the next start finds F2 bound, and asks
# neither for a click nor for System Settings.
if [ $plasma = 6 ]; then
  kill "$first"
  wait_for 10 eval '! kill -0 $first 2>/dev/null' || fail "f) the first copy did not end on SIGTERM"
  t_start=$EPOCHREALTIME
  start_liaison third
  wait_for 20 bound 2 || fail "f) the next start did not find F2 bound"
  bound_ms=$(ms_since "$t_start")
  [ "$(in_log "$waiting_text")" -eq 1 ] || fail "f) the next start waits for a click again"
  [ "$(asked BindShortcuts)" -eq 1 ] || fail "f) the next start asked BindShortcuts"
  [ "$(opened)" -eq 1 ] || fail "f) the next start asked for System Settings"
  wait_for 5 "$scratch/x_key_free" || fail "f) the next start grabs F2 on Xwayland"
  say "f) the next start found F2 bound after $bound_ms ms, without a click or System Settings"
fi
say "PASS"
