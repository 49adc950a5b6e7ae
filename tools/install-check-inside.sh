#!/bin/bash
# The part of tools/install-check.sh that runs inside the clean chroot, as
# root: bash install-check-inside.sh <package file>. Lines starting with
# "check: " are the summary; anything else is the log.
set -euo pipefail
deb=$1
say() { echo "check: $*"; }
fail() { echo "check: FAIL $*"; exit 1; }
quiet_apt() { apt-get -y -q -o Dpkg::Use-Pty=0 -o APT::Keep-Downloaded-Packages=true "$@"; }

apt-get update -q >/dev/null
before=$(dpkg-query -W -f='${Package}\n' | sort)

# As a new user would: the package and what it recommends.
started=$(date +%s)
quiet_apt install "$deb" || fail "apt-get install $(basename "$deb")"
added=$(comm -13 <(echo "$before") <(dpkg-query -W -f='${Package}\n' | sort) | wc -l)
say "install: apt-get install ./$(basename "$deb") resolved and installed $added packages in $(( $(date +%s) - started )) s"
[ "$(dpkg-query -W -f='${Status}' liaison)" = "install ok installed" ] || fail "liaison is not installed"
installed_files=$(dpkg -L liaison | sort)
[ "$(command -v liaison)" = /usr/bin/liaison ] || fail "liaison is not on the PATH"
man -w liaison >/dev/null 2>&1 || [ -f /usr/share/man/man1/liaison.1.gz ] || fail "no manual page"

# What the check itself needs, after the count above.
quiet_apt install --no-install-recommends xvfb xauth xdotool procps >/dev/null ||
  fail "installing Xvfb and xdotool for the check"

Xvfb :7 -screen 0 1920x1080x24 -nolisten tcp >/var/tmp/xvfb.log 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do [ -e /tmp/.X11-unix/X7 ] && break; sleep 0.1; done
[ -e /tmp/.X11-unix/X7 ] || fail "Xvfb did not start"
export DISPLAY=:7

user=liaisonuser
useradd -m -s /bin/sh "$user"
home=$(getent passwd "$user" | cut -d: -f6)
runtime=/run/user/$(id -u "$user")
install -d -m 0700 -o "$user" -g "$user" "$runtime"
setpriv --reuid="$user" --regid="$user" --init-groups -- env -i HOME="$home" USER="$user" LOGNAME="$user" \
  PATH=/usr/bin:/bin DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$runtime" LANG=C.UTF-8 \
  liaison >/var/tmp/liaison.out 2>&1 &
app=$!
geometry=""
for _ in $(seq 1 300); do
  for id in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
    geometry=$(xdotool getwindowgeometry --shell "$id")
    if [ "$(sed -n 's/^WIDTH=//p' <<<"$geometry")" -gt 100 ]; then break 2; fi
    geometry=""
  done
  kill -0 "$app" 2>/dev/null || { cat /var/tmp/liaison.out; fail "the program ended at start"; }
  sleep 0.1
done
[ -n "$geometry" ] || fail "no window within 30 s"
eval "$(sed -n '/^[XYWH][A-Z]*=[0-9]*$/p' <<<"$geometry")"
say "run: window ${WIDTH}x${HEIGHT} at ($X, $Y) on 1920x1080, right edge $((X + WIDTH)), bottom $((Y + HEIGHT))"
[ $((X + WIDTH)) -eq 1920 ] && [ "$Y" -gt 0 ] && [ $((Y + HEIGHT)) -le 1080 ] ||
  fail "the window is not at the bottom right"

data="$home/.local/share/liaison"
sleep 1
[ -d "$data" ] || fail "no $data"
mode=$(stat -c '%a %U' "$data")
say "data: $data, mode and owner: $mode; holds: $(ls -A "$data" | tr '\n' ' ')"
[ "$mode" = "700 $user" ] || fail "$data is not the user's alone"
[ -z "$(find /usr/lib/liaison -newer "$deb" -type f 2>/dev/null)" ] || fail "files appeared beside the program"

kill -TERM "$app"
code=0
for _ in $(seq 1 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
wait "$app" || code=$?
say "SIGTERM: exit code $code"
[ $code -eq 0 ] || { cat /var/tmp/liaison.out; fail "SIGTERM did not end the program with 0"; }
kill "$xvfb" 2>/dev/null || true

quiet_apt purge liaison >/dev/null || fail "apt-get purge liaison"
left=""
while read -r path; do
  # Folders shared with other packages (/usr, /usr/share/...) stay.
  if { [ -e "$path" ] || [ -L "$path" ]; } && { ! [ -d "$path" ] || [[ "$path" == */liaison* ]]; }; then
    left+="$path "
  fi
done <<<"$installed_files"
[ -z "$left" ] || fail "apt-get purge left: $left"
[ "$(dpkg-query -W -f='${Status}' liaison 2>/dev/null || true)" != "install ok installed" ] || fail "still installed"
say "purge: the $(wc -l <<<"$installed_files") paths the package installed are gone (/usr/lib/liaison, /usr/bin/liaison, the manual page, the menu entry, the icons); $data stays the user's"
[ -d "$data" ] || fail "purge touched the user's folder"
