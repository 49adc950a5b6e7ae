#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest:
# first the ordinary build, then the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a short fuzz run and a short soak run.
#
#   bash tools/test.sh             everything
#   LIAISON_QUICK=1 bash tools/test.sh   the ordinary build only
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$LIAISON_ROOT"

liaison_install_packages
liaison_start_xvfb
echo "liaison: tests on DISPLAY=$DISPLAY"

# Every program of the suite gets this bus, so none starts one of its own
# (libdbus would, through dbus-launch, and leave it running). At the end no
# D-Bus process the run started may be left.
dbus_census() {
  ps -eo pid=,stat=,comm= | awk '$2 !~ /^Z/ && ($3 == "dbus-daemon" || $3 == "dbus-launch") { print $1 }' | sort
}
dbus_before=$(dbus_census)
suite_bus=$(mktemp -d)
# It activates nothing: a test that needs a service starts it.
cat >"$suite_bus/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$suite_bus/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
EOF
dbus-daemon --config-file="$suite_bus/bus.conf" --fork --nopidfile --print-pid=3 3>"$suite_bus/pid"
suite_bus_pid=$(cat "$suite_bus/pid")
export DBUS_SESSION_BUS_ADDRESS="unix:path=$suite_bus/bus"
end_suite_bus() {
  kill "$suite_bus_pid" 2>/dev/null || true
  rm -rf "$suite_bus"
}
trap 'end_suite_bus; kill $LIAISON_XVFB_PID 2>/dev/null' EXIT

jobs=$(nproc)
failed=0
echo "== ordinary build"
liaison_build build
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300 || failed=1

if [ -z "${LIAISON_QUICK:-}" ]; then
  echo "== sanitizer build (ASan + UBSan + _GLIBCXX_ASSERTIONS)"
  liaison_build build-asan -DLIAISON_SANITIZE=ON -DLIAISON_BUILD_BENCH=OFF
  # libxkbcommon-x11 strndup()s X atom names that are not NUL-terminated;
  # with strict string checks every start of the real window aborts there.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_strndup=0"
  export LSAN_OPTIONS="suppressions=$LIAISON_ROOT/tools/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600 || failed=1
  unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

  echo "== short fuzz run"
  bash tools/fuzz.sh 20000 || failed=1
fi

end_suite_bus
sleep 0.5
dbus_after=$(dbus_census)
echo "liaison: dbus-daemon and dbus-launch processes before the run: $(grep -c . <<<"$dbus_before"), after: $(grep -c . <<<"$dbus_after")"
left=$(comm -13 <(echo "$dbus_before") <(echo "$dbus_after"))
if [ -n "$left" ]; then
  echo "liaison: FAIL the run left D-Bus processes running (a program started a session bus of its own):" >&2
  for pid in $left; do ps -o pid=,args= -p "$pid" >&2 || true; done
  failed=1
fi

exit $failed
