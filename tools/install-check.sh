#!/usr/bin/env bash
# Installs the package built by tools/package.sh into a clean minimal chroot
# of its release, as a new user would, and checks it end to end:
#   - `apt-get install ./liaison_<version>_<arch>.deb` resolves everything
#   - a new ordinary user starts `liaison` on Xvfb (1920x1080): the window
#     appears at the bottom right; the data folder is the user's own,
#     ~/.local/share/liaison, mode 0700; SIGTERM ends the program with 0
#   - `apt-get purge liaison` removes every file the package installed
# Prints a summary (also in dist/<suite>/install-check.txt).
#
#   sudo bash tools/install-check.sh --suite bookworm|trixie [--deb FILE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
source "$here/chroot.sh"

chroot_package_arguments "$@"
renice -n 19 $$ >/dev/null

base=$(chroot_base "$suite")
scratch=$(mktemp -d /var/tmp/liaison-check-$suite.XXXXXX)
tree="$scratch/root"
trap 'chroot_remove "$tree"; rm -rf "$scratch"' EXIT
chroot_unpack "$base" "$tree"
cp "$deb" "$tree/var/tmp/"
cp "$here/install-check-inside.sh" "$tree/var/tmp/"
started=$(date +%s)

code=0
export CHROOT_APT_ARCHIVES="$LIAISON_CHROOT_CACHE/$suite-archives"
chroot_run "$tree" /bin/bash /var/tmp/install-check-inside.sh "/var/tmp/$(basename "$deb")" \
  >"$scratch/inside.log" 2>&1 || code=$?
mkdir -p "$root/dist/$suite"
{
  echo "install check, $suite, $(basename "$deb"), $(date -u '+%Y-%m-%d %H:%M UTC'), $(( $(date +%s) - started )) s"
  grep '^check: ' "$scratch/inside.log" | sed 's/^check: /  /'
  [ $code -eq 0 ] && echo "  result: passed" || echo "  result: FAILED (exit $code)"
} | tee "$root/dist/$suite/install-check.txt"
cp "$scratch/inside.log" "$root/dist/$suite/install-check.log"
[ $code -eq 0 ] || { tail -n 30 "$scratch/inside.log"; exit 1; }
