#!/usr/bin/env bash
# Installs what is missing, builds, and starts the assistant.
#
# Without a real relay configured (no endpoints.ini of your own beside the
# program, build/bin/endpoints.ini), it also starts the bundled local relay
# simulator and points the assistant at it, so a customer message typed on
# the simulator's customer page shows up within seconds.
#
#   bash tools/run.sh              start on this display
#   bash tools/run.sh --virtual    no display: run on Xvfb, take a screenshot
#   bash tools/run.sh --mangle=drop  the simulator's translators mistreat the
#                                  placeholders (reorder, spaces, full-width,
#                                  letters, drop, double)
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$LIAISON_ROOT"

virtual=0
seconds=0
mangle=none
for arg in "$@"; do
  case "$arg" in
    --virtual) virtual=1 ;;
    --seconds=*) seconds=${arg#--seconds=} ;;
    --mangle=*) mangle=${arg#--mangle=} ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done

liaison_install_packages
# Only what this script starts: the program (the skin library is part of
# it) and the relay simulator. The tests are built by tools/test.sh, in the
# same build folder.
cmake -S "$LIAISON_ROOT" -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target liaison relay-sim

bin="$LIAISON_ROOT/build/bin"
if [ ! -x "$bin/liaison" ]; then
  echo "liaison: the window is not built yet; only the libraries and tests exist." >&2
  exit 1
fi

if [ -z "${DISPLAY:-}" ] && [ $virtual -eq 0 ]; then
  echo "liaison: no display (DISPLAY is not set), so the window cannot open here."
  if [ -t 0 ]; then
    read -r -p "Run everything on a virtual display (Xvfb) and take a screenshot? [Y/n] " answer
    case "${answer:-y}" in [Nn]*) exit 1 ;; esac
    virtual=1
  else
    echo "Run it on a virtual display with a screenshot instead:  bash tools/run.sh --virtual"
    exit 1
  fi
fi

pids=()
# The assistant ends first (SIGTERM runs its shutdown: the day's log and the
# settings are saved), then the simulator, then a virtual display.
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ ${#pids[@]} -eq 0 ] || wait "${pids[@]}" 2>/dev/null || true
}
trap cleanup EXIT

marker="# written by tools/run.sh for the local relay simulator"
port=8920
if [ ! -f "$bin/endpoints.ini" ] || grep -qF "$marker" "$bin/endpoints.ini"; then
  cat > "$bin/endpoints.ini" <<INI
$marker
profile_base_url=http://127.0.0.1:$port/user/
translation_host=127.0.0.1:$port
maker_page_url=http://127.0.0.1:$port/about
INI
  "$bin/relay-sim" --port "$port" --mangle "$mangle" &
  pids+=($!)
  sleep 0.5
  echo "liaison: local relay simulator on http://127.0.0.1:$port/"
  echo "liaison: look up any account (e.g. \"test\") on the page 我的账户, then open"
  echo "         http://127.0.0.1:$port/chat/<account> in a browser and write as the customer,"
  echo "         in any language: \"¿Dónde está mi pedido?\", \"Où est ma commande ?\", \"أين طلبي\"…"
  echo "         The window answers in the customer's language (客户语言 beside the customer's pane)."
else
  echo "liaison: using the addresses in $bin/endpoints.ini"
fi

if [ $virtual -eq 1 ]; then
  liaison_start_xvfb
  trap 'cleanup; kill $LIAISON_XVFB_PID 2>/dev/null' EXIT
  echo "liaison: virtual display $DISPLAY"
  "$bin/liaison" &
  app=$!
  pids+=($app)
  sleep 4
  import -window root "$LIAISON_ROOT/build/screenshot.png"
  echo "liaison: screenshot written to build/screenshot.png"
  if [ "$seconds" -gt 0 ]; then
    sleep "$seconds"
  else
    echo "liaison: running; press Ctrl-C to stop."
    wait "$app" || true
  fi
else
  "$bin/liaison"
fi
