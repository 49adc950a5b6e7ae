#!/usr/bin/env bash
# Runs the KDE Plasma desktop check (tests/desktop/kwin_test.sh) against the
# package built by tools/package.sh, inside a clean chroot of its release:
# that release's KWin (Debian 12: Plasma 5.27, Debian 13: Plasma 6.3), KDE's
# portal and shortcut service, and the program as `apt-get install` lays it
# out. A check by hand, not part of the test suite: it downloads the desktop
# (a few hundred MB); the chroot with the desktop installed is kept in the
# chroot cache, so later runs only install the package.
#
#   sudo bash tools/plasma-check.sh --suite bookworm|trixie [--deb FILE]
#
# The check's output and the session's logs (KWin, the portals, the
# program, the portal traffic on the bus) land in dist/<suite>/plasma-check/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
source "$here/chroot.sh"

chroot_package_arguments "$@"
renice -n 19 $$ >/dev/null

# The desktop, the key client's and grab checker's build needs, and the
# tools the check drives the session with.
case "$suite" in
  bookworm) kde=(qtwayland5 libkf5service-bin) ;;
  trixie) kde=(qt6-wayland libkf6service-bin) ;;
esac
packages=(kwin-wayland xwayland xdg-desktop-portal xdg-desktop-portal-kde "${kde[@]}" plasma-wayland-protocols
  dbus-daemon dbus-bin systemd fuse3 procps zenity xdotool x11-utils
  gcc libc6-dev libwayland-dev libwayland-bin libx11-dev)

base=$(chroot_base "$suite")
scratch=$(mktemp -d /var/tmp/liaison-plasma-$suite.XXXXXX)
tree="$scratch/root"
trap 'chroot_remove "$tree"; rm -rf "$scratch"' EXIT
started=$(date +%s)
out="$root/dist/$suite/plasma-check"
rm -rf "$out"
mkdir -p "$out"
apt_install() {
  chroot_run "$tree" /bin/sh -c '
    apt-get update -q &&
    apt-get install -y -q -o Dpkg::Use-Pty=0 -o APT::Keep-Downloaded-Packages=true --no-install-recommends "$@"' \
    sh "$@"
}
export CHROOT_APT_ARCHIVES="$LIAISON_CHROOT_CACHE/$suite-archives"

# The chroot with the desktop, kept (as package.sh keeps its build chroot)
# while the list above is the same.
key=$(printf '%s\n' "${packages[@]}" | sha256sum | cut -c1-16)
prepared="$LIAISON_CHROOT_CACHE/$suite-plasma-$key.tar"
if [ ! -f "$prepared" ]; then
  echo "plasma check: installing the desktop into a $suite chroot"
  chroot_unpack "$base" "$tree"
  apt_install "${packages[@]}" >"$out/desktop.log" 2>&1 ||
    { tail -n 30 "$out/desktop.log"; chroot_fail "installing the desktop"; }
  rm -rf --one-file-system -- "$LIAISON_CHROOT_CACHE/$suite"-plasma-*.tar
  chroot_pack "$tree" "$prepared"
  chroot_remove "$tree"
  echo "plasma check: desktop chroot ready after $(( $(date +%s) - started )) s"
fi

chroot_unpack "$prepared" "$tree"
mkdir -p "$tree/var/tmp/check"
cp "$deb" "$tree/var/tmp/check/"
cp "$root/tests/desktop/kwin_test.sh" "$root/tests/desktop/kwin_key.c" "$root/tests/desktop/x_key_free.c" \
  "$root/tests/desktop/x_window_pixels.c" \
  "$tree/var/tmp/check/"
echo "plasma check: installing $(basename "$deb")"
apt_install "/var/tmp/check/$(basename "$deb")" >"$out/install.log" 2>&1 ||
  { tail -n 30 "$out/install.log"; chroot_fail "installing $(basename "$deb")"; }
unset CHROOT_APT_ARCHIVES
versions=$(chroot_run "$tree" dpkg-query -W -f '${Package} ${Version}\n' liaison kwin-wayland \
  xdg-desktop-portal xdg-desktop-portal-kde xwayland)
echo "plasma check: installed after $(( $(date +%s) - started )) s:"
sed 's/^/  /' <<<"$versions"

# The session needs more of the machine than a package build: the real
# /dev (FUSE for the document portal), /sys, and a /run of its own. All of
# it is mounted in a namespace that ends with the check, as do the
# processes the check leaves behind.
echo "plasma check: tests/desktop/kwin_test.sh --installed /usr/bin/liaison"
code=0
unshare --mount --pid --fork --propagation private -- /bin/sh -c '
  root=$1; shift
  mount -t proc proc "$root/proc" &&
  mount --rbind /dev "$root/dev" &&
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" &&
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm" &&
  mount --rbind /sys "$root/sys" &&
  mount -t tmpfs -o mode=0755 tmpfs "$root/run" &&
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp" &&
  mkdir -m 1777 "$root/tmp/.X11-unix" || exit 125
  exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    KWIN_TEST_KEEP=/var/tmp/check/logs "$@"
' plasma-check "$tree" /bin/bash /var/tmp/check/kwin_test.sh --installed /usr/bin/liaison \
  >"$out/check.log" 2>&1 || code=$?
cp -r "$tree/var/tmp/check/logs/." "$out/" 2>/dev/null || true
cat "$out/check.log"
echo "plasma check: $suite ended with $code after $(( $(date +%s) - started )) s (logs in dist/$suite/plasma-check/)"
exit $code
