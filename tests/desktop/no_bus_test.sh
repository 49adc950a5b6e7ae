#!/usr/bin/env bash
# The program on an X display with no session bus announced (no
# DBUS_SESSION_BUS_ADDRESS, no bus in the runtime folder), as on a bare X
# session or a CI machine: it runs, builds its whole window and tray, and
# leaves no session bus behind (libdbus would start dbus-launch and a
# dbus-daemon that outlive the program).
#
#   bash tests/desktop/no_bus_test.sh <build dir>      (needs DISPLAY)
set -euo pipefail

build=$(cd "${1:?usage: no_bus_test.sh <build dir>}" && pwd)
fail() {
  echo "no-bus test: FAIL $*" >&2
  [ -f "$scratch/program/liaison.log" ] && tail -n 20 "$scratch/program/liaison.log" >&2
  exit 1
}
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY"

scratch=$(mktemp -d /tmp/liaison-no-bus-test.XXXXXX)
program=""
trap 'kill "$program" 2>/dev/null || true; rm -rf "$scratch"' EXIT
mkdir -m 0700 "$scratch/run" "$scratch/program"
cp "$build/bin/liaison" "$build/bin/"liaison-*.so "$scratch/program/"

autolaunched() { pgrep -f -- 'dbus-launch --autolaunch' | sort || true; }
before=$(autolaunched)
(cd "$scratch/program" && exec env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY -u DBUS_STARTER_ADDRESS \
  XDG_RUNTIME_DIR="$scratch/run" HOME="$scratch" ./liaison) >"$scratch/out.log" 2>&1 &
program=$!
for _ in $(seq 1 100); do
  grep -qs "I app: started" "$scratch/program/liaison.log" && break
  sleep 0.1
done
grep -qs "I app: started" "$scratch/program/liaison.log" || fail "the program did not start"
# The tab controls and the tray ask for the bus as the window settles.
sleep 2
kill -0 "$program" || fail "the program ended"
kill -TERM "$program"
wait "$program" || fail "the program exited $? on SIGTERM"
sleep 0.3
left=$(comm -13 <(echo "$before") <(autolaunched))
if [ -n "$left" ]; then
  ps -o pid=,args= -p "$(tr '\n' ',' <<<"$left" | sed 's/,$//')" >&2 || true
  kill $left 2>/dev/null || true
  fail "the program started a session bus of its own (dbus-launch --autolaunch)"
fi
grep -q "no session bus" "$scratch/program/liaison.log" || fail "the log does not say there is no session bus"
echo "no-bus test: PASS (no dbus-launch left)"
