#!/usr/bin/env bash
# The Debian package from end to end, as root on the test display:
#   - cpack builds it (and an older version to upgrade from); its contents,
#     Depends, lack of maintainer scripts, menu entry and AppStream file
#   - the older one installed system-wide; an ordinary user runs `liaison`
#     from the PATH against the relay simulator: the customer's message lands
#     in ~/.local/share/liaison/聊天记录/<today>.txt, nothing in the program's
#     folder changes
#   - the newer one installed over it: the user's folder is left exactly as
#     it was, and the history page lists the day
# Everything it adds (the package, the user, its files) is removed at the
# end, and it checks that the installed packages are as they were. It does
# not run when a liaison package of someone else's is installed.
#
#   bash tests/package/package_test.sh <build dir>
set -euo pipefail

build=$(cd "${1:?usage: package_test.sh <build dir>}" && pwd)
state=/var/tmp/liaison-package-test.state
# The lock in /run/lock (gone at the next boot) when there is one.
lock=/var/tmp/liaison-package-test.lock
[ -d /run/lock ] && lock=/run/lock/liaison-package-test.lock
message="Hello from the package test"
account=pkgtest

say() { echo "package test: $*"; }
fail() { echo "package test: FAIL $*" >&2; exit 1; }
skip() { echo "package test: SKIP $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "needs root: it installs the package and adds a user"
[ -n "${DISPLAY:-}" ] || skip "no display; tools/test.sh runs this on Xvfb"
for tool in cpack dpkg-deb desktop-file-validate appstreamcli identify useradd setpriv xdotool xclip xdpyinfo curl iconv flock; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/common.sh installs it)"
done

# One run at a time on this machine (other work trees share its dpkg).
exec 9>"$lock"
flock -w 150 9 || fail "another package test holds $lock"

started_at() { cut -d' ' -f22 "/proc/$1/stat" 2>/dev/null || true; }
remember_pid() { echo "pid $1 $(started_at "$1")" >> "$state"; }

# What a run installs is written down first, so a run that was killed is
# undone by the next one.
undo() {
  [ -f "$state" ] || return 0
  local kind value started
  # A process is ended only while its id still names it (same start time).
  while read -r kind value started; do
    if [ "$kind" = pid ] && [ "$(started_at "$value")" = "$started" ]; then
      kill -KILL "$value" 2>/dev/null || true
    fi
  done < "$state"
  while read -r kind value _; do
    case "$kind" in
      package)
        if dpkg-query -W -f='${Status}' liaison 2>/dev/null | grep -qv "not-installed"; then
          DEBIAN_FRONTEND=noninteractive dpkg --purge liaison >/dev/null || true
        fi ;;
      user)
        if id "$value" >/dev/null 2>&1; then
          # Only what ran as the test's own user, and only if it outlived the program.
          pkill -KILL -u "$value" 2>/dev/null || true
          userdel -r "$value" 2>/dev/null || userdel -f -r "$value" 2>/dev/null || true
        fi ;;
      dir) rm -rf -- "$value" ;;
    esac
  done < "$state"
  rm -f "$state"
}
undo

if dpkg-query -W -f='${Status}' liaison 2>/dev/null | grep -q "ok installed"; then
  skip "a liaison package is installed on this machine; the test would replace it"
fi
packages_before=$(dpkg-query -W -f='${Package}:${Architecture} ${Version} ${Status}\n' | sort)

scratch=$(mktemp -d /tmp/liaison-package-test.XXXXXX)
chmod 0711 "$scratch"
echo "dir $scratch" >> "$state"
finish() {
  local code=$?
  set +e
  undo
  if [ "$(dpkg-query -W -f='${Package}:${Architecture} ${Version} ${Status}\n' | sort)" != "$packages_before" ]; then
    echo "package test: FAIL the installed packages differ from before the test" >&2
    code=1
  fi
  [ $code -eq 0 ] && say "passed"
  exit $code
}
trap finish EXIT

# ---- The package ----------------------------------------------------------
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
[ -n "$version" ] || fail "no CPACK_PACKAGE_VERSION in $build/CPackConfig.cmake"
older="$version~older"
(cd "$build" && cpack -G DEB -B "$scratch/new" >"$scratch/cpack.log" 2>&1 &&
  cpack -G DEB -B "$scratch/old" -D CPACK_PACKAGE_VERSION="$older" >>"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb="$scratch/new/liaison_${version}_${arch}.deb"
old_deb="$scratch/old/liaison_${older}_${arch}.deb"
[ -f "$deb" ] && [ -f "$old_deb" ] || { ls -R "$scratch"; fail "the packages are not named liaison_<version>_$arch.deb"; }
say "built $(basename "$deb") and $(basename "$old_deb")"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\./#/#')
for path in /usr/bin/liaison /usr/lib/liaison/liaison /usr/lib/liaison/liaison-sound.so /usr/lib/liaison/liaison-phone.so /usr/lib/liaison/chat.mp3 /usr/lib/liaison/chat2.mp3 \
            /usr/lib/liaison/installed-for-all-users /usr/share/applications/localhost.liaison.assistant.desktop \
            /usr/share/metainfo/localhost.liaison.assistant.metainfo.xml; do
  grep -qx "$path" <<<"$contents" || fail "$path is not in the package"
done
if grep -E 'relay-sim|SkinH_EL|endpoints\.ini|setting\.ini' <<<"$contents"; then
  fail "the package carries files that are not the program's to ship"
fi
[ "$(dpkg-deb -c "$deb" | awk '$6 == "./usr/bin/liaison" {print $8}')" = "../lib/liaison/liaison" ] ||
  fail "/usr/bin/liaison is not a link to the program"
depends=$(dpkg-deb -f "$deb" Depends)
# The names as of any release: Debian 13 renamed some libraries (t64) and
# ICU carries its version in its name, libphonenumber also protobuf's.
for lib in libc6 'libqt6widgets6(t64)?' 'libqt6multimedia6(t64)?' 'libphonenumber[0-9][a-z0-9.-]*' 'libcurl4(t64)?' 'libssl3(t64)?' 'libicu[0-9]+'; do
  grep -Eq "(^|[ ,|])$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Maintainer)" = "Liaison Maintainers <maintainers@liaison.invalid>" ] || fail "maintainer field"
control_files=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's#^\./##' | grep -v '^$' | sort | tr '\n' ' ')
# CPack gives any package with a shared object under /usr/lib (the sound
# and phone-number modules) an ldconfig call after install and removal; no other script.
if [ "$control_files" = "control md5sums postinst postrm " ]; then
  for script in postinst:configure postrm:remove; do
    body=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO "./${script%%:*}" | grep -Ev '^(#|set -e$)' | tr -d '[:space:]')
    [ "$body" = "if[\"\$1\"=\"${script#*:}\"];thenldconfigfi" ] ||
      fail "the ${script%%:*} does more than call ldconfig: $body"
  done
else
  [ "$control_files" = "control md5sums " ] || fail "control files other than control and md5sums: $control_files"
fi

dpkg-deb -x "$deb" "$scratch/root"
desktop-file-validate "$scratch/root/usr/share/applications/localhost.liaison.assistant.desktop" ||
  fail "desktop-file-validate"
appstreamcli validate --no-net "$scratch/root/usr/share/metainfo/localhost.liaison.assistant.metainfo.xml" ||
  fail "appstreamcli validate"
icons=0
for icon in "$scratch"/root/usr/share/icons/hicolor/*/apps/localhost.liaison.assistant.png; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  [ "$(identify -format '%wx%h' "$icon")" = "$size" ] || fail "icon $icon is not $size"
  icons=$((icons + 1))
done
[ $icons -ge 4 ] || fail "only $icons icon sizes"
say "contents, Depends, desktop entry, metainfo and $icons icons check out"

# ---- Installed, used by an ordinary user ----------------------------------
install_deb() {
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    -o DPkg::Lock::Timeout=120 "$1" >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log"; fail "installing $1"; }
}
echo "package" >> "$state"
install_deb "$old_deb"
[ "$(dpkg-query -W -f='${Version}' liaison)" = "$older" ] || fail "the older package is not installed"
[ "$(command -v liaison)" = /usr/bin/liaison ] || fail "liaison is not on the PATH"

user=liaisonpkg$$
echo "user $user" >> "$state"
useradd -m -s /bin/sh "$user"
uid=$(id -u "$user")
gid=$(id -g "$user")
home=$(getent passwd "$user" | cut -d: -f6)
data="$home/.local/share/liaison"
runtime="$scratch/runtime"
install -d -m 0700 -o "$uid" -g "$gid" "$runtime"
# A clean environment: no XDG_DATA_HOME (the default folder is the one under
# test), no sound server to start, a runtime folder that goes with the test.
as_user=(setpriv --reuid="$uid" --regid="$gid" --init-groups -- env -i HOME="$home" USER="$user" LOGNAME="$user"
         PATH=/usr/bin:/bin DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$runtime" PULSE_SERVER=unix:/nonexistent LANG=C.UTF-8)
"${as_user[@]}" xdpyinfo >/dev/null 2>&1 || fail "the user $user cannot reach the display $DISPLAY"

program_folder_listing() { find /usr/lib/liaison | sort; }
listing_installed=$(program_folder_listing)
check_program_folder() {
  [ "$(program_folder_listing)" = "$listing_installed" ] || fail "files appeared in /usr/lib/liaison: $(program_folder_listing)"
  local changed
  changed=$(dpkg --verify liaison) || true
  [ -z "$changed" ] || fail "files of the package changed: $changed"
}

# Starts the installed program as the user; sets app and the window's corner.
start_program() {
  "${as_user[@]}" liaison >>"$scratch/liaison.log" 2>&1 &
  app=$!
  remember_pid "$app"
  local geometry=""
  for _ in $(seq 1 200); do
    for id in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
      geometry=$(xdotool getwindowgeometry --shell "$id")
      if [ "$(sed -n 's/^WIDTH=//p' <<<"$geometry")" -gt 100 ]; then break 2; fi
      geometry=""
    done
    kill -0 "$app" 2>/dev/null || { cat "$scratch/liaison.log"; fail "the program ended at start"; }
    sleep 0.1
  done
  [ -n "$geometry" ] || fail "the window did not appear"
  wx=$(sed -n 's/^X=//p' <<<"$geometry")
  wy=$(sed -n 's/^Y=//p' <<<"$geometry")
}
click() { xdotool mousemove "$((wx + $1))" "$((wy + $2))" click 1; }
# Esc over the chat log, as an operator ends it; the day's log and the
# settings are saved then.
stop_program() {
  xdotool mousemove "$((wx + 269))" "$((wy + 267))" key Escape
  for _ in $(seq 1 150); do
    if ! kill -0 "$app" 2>/dev/null; then
      local code=0
      wait "$app" || code=$?
      [ $code -eq 0 ] || fail "the program ended with code $code"
      return 0
    fi
    sleep 0.1
  done
  fail "Esc did not end the program"
}
wait_until() { # seconds, command...
  local limit=$(($1 * 10)); shift
  for _ in $(seq 1 "$limit"); do "$@" && return 0; sleep 0.1; done
  "$@"
}

# First start: the program makes its folder in the user's home.
start_program
stop_program
[ -d "$data" ] || fail "no $data after the first start"
[ "$(stat -c %U "$data")" = "$user" ] || fail "$data is not the user's"
[ -f "$data/SkinH_EL.dll" ] && [ -f "$data/setting.ini" ] || fail "the skin engine or the settings are not in $data: $(ls -A "$data")"
check_program_folder
say "first start: $data made, nothing written beside the program"

# The user's own endpoints.ini points at the simulator; the account is set.
"$build/bin/relay-sim" --port 0 >"$scratch/relay-sim.out" 2>&1 &
sim=$!
remember_pid "$sim"
disown "$sim" # ended by the clean-up, without a word from the shell
wait_until 10 grep -q "listening on" "$scratch/relay-sim.out" || fail "the relay simulator did not start"
base=$(sed -n 's#^relay-sim: listening on \(http://127.0.0.1:[0-9]*/\).*#\1#p' "$scratch/relay-sim.out")
port=${base#http://127.0.0.1:}; port=${port%/}
printf 'profile_base_url=%suser/\ntranslation_host=127.0.0.1:%s\nmaker_page_url=%sabout\n' "$base" "$port" "$base" \
  >"$data/endpoints.ini"
printf ':::翻译---->>真\r\n:::翻译2---->>假\r\n:::账号---->>%s\r\n' "$account" | iconv -f UTF-8 -t GBK >"$data/setting.ini"
chown "$uid:$gid" "$data/endpoints.ini" "$data/setting.ini"

# Second start: the account looked up, a customer message polled into the log.
today=$(date +%Y年%-m月%-d日).txt
log="$data/聊天记录/$today"
start_program
looked_up() { curl -s "${base}control/requests" | grep -q "/user/$account.txt"; }
logged() { grep -q "$message" "$log" 2>/dev/null; }
click $((13 + 328 + 53)) $((44 + 36 + 20)) # 检测与绑定 on the account page
wait_until 15 looked_up || fail "the account was not looked up at the simulator"
curl -s -d "$message" "${base}chat/$account/say" >/dev/null
wait_until 30 logged || fail "the customer's message did not reach $log"
stop_program
[ "$(stat -c %U "$log")" = "$user" ] || fail "$log is not the user's"
check_program_folder
say "the customer's message is in $log"

# ---- Upgrade ----------------------------------------------------------------
snapshot() {
  (cd "$data" && find . -printf '%p %y %s %m %U %T@\n' | sort && find . -type f -exec md5sum {} + | sort)
}
before_upgrade=$(snapshot)
install_deb "$deb"
[ "$(dpkg-query -W -f='${Version}' liaison)" = "$version" ] || fail "the upgrade did not install $version"
[ "$(snapshot)" = "$before_upgrade" ] || fail "the upgrade changed $data: $(diff <(echo "$before_upgrade") <(snapshot))"
listing_installed=$(program_folder_listing)
say "upgraded to $version; $data untouched"

# Third start, on the new version: the history page lists the day. A line
# added to the file after the start is in what the page shows, not in the
# chat log that the start loaded (and that Esc writes back).
start_program
printf 'Seen on the history page\r\n' >>"$log"
click $((13 + 118)) $((44 + 10))            # the tab 历史记录
sleep 0.5
click $((13 + 523 + 100)) $((44 + 20 + 9)) # the first and only file in the list
sleep 0.5
click $((13 + 6 + 250)) $((44 + 23 + 200)) # the history view
xdotool key ctrl+a ctrl+c
shown() { xclip -selection clipboard -o 2>/dev/null | grep -q "Seen on the history page"; }
wait_until 5 shown ||
  fail "the history page did not show today's log; the clipboard held: $(xclip -selection clipboard -o 2>&1 | head -c 300)"
xclip -selection clipboard -o | grep -q "$message" || fail "the history page lacks the customer's message"
stop_program
check_program_folder
say "the history page lists $today and shows the message"
