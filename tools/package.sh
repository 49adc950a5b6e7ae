#!/usr/bin/env bash
# Builds the Debian package of this tree for one Debian release, inside a
# clean chroot of that release, with Debian's own tools; or runs the ordinary
# test suite there.
#
#   sudo bash tools/package.sh --suite bookworm   Debian 12: dist/bookworm/
#   sudo bash tools/package.sh --suite trixie     Debian 13: dist/trixie/
#   sudo bash tools/package.sh --suite trixie --test
#                     the ordinary build and its tests (tools/test.sh with
#                     LIAISON_QUICK=1) in that release, under Xvfb
#
# The package is built by an ordinary user with dpkg-buildpackage -b from
# the files git knows of (committed or not, ignored ones left out); the
# release's own lintian checks it. What lands in dist/<suite>/:
#   liaison_<version>_<arch>.deb, lintian.txt, build.log
# The chroot with the build dependencies is kept between runs (in
# /var/cache/liaison-chroots) and made again when the Build-Depends change.
# Everything runs at the lowest priority: the machine stays usable.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
source "$here/chroot.sh"

suite=""
test_mode=0
while [ $# -gt 0 ]; do
  case "$1" in
    --suite) suite=${2:-}; shift 2 || chroot_fail "--suite needs a release" ;;
    --suite=*) suite=${1#--suite=}; shift ;;
    --test) test_mode=1; shift ;;
    -h | --help) sed -n '2,18p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; sed -n '5,10p' "$0" >&2; exit 2 ;;
  esac
done
[ -n "$suite" ] || { sed -n '5,10p' "$0" >&2; exit 2; }
chroot_check_suite "$suite"
renice -n 19 $$ >/dev/null

base=$(chroot_base "$suite")
scratch=$(mktemp -d /var/tmp/liaison-$suite.XXXXXX)
tree="$scratch/root"
trap 'chroot_remove "$tree"; rm -rf "$scratch"' EXIT
started=$(date +%s)

# The source as git sees it: tracked and new files, not ignored ones.
copy_source() { # <destination inside the tree>
  mkdir -p "$tree$1"
  # A file deleted but not yet committed is still listed: skipped quietly.
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -C "$tree$1" -xf -
}

if [ $test_mode -eq 1 ]; then
  chroot_unpack "$base" "$tree"
  copy_source /src
  echo "package: the ordinary suite in $suite (log: $scratch/test.log while it runs)"
  code=0
  # tools/test.sh installs the README's package list itself.
  chroot_run "$tree" /bin/sh -c 'apt-get update -q && cd /src && LIAISON_QUICK=1 nice -n 19 bash tools/test.sh' \
    >"$scratch/test.log" 2>&1 || code=$?
  mkdir -p "$root/dist/$suite"
  cp "$scratch/test.log" "$root/dist/$suite/test.log"
  grep -E '^[0-9]+% tests passed|tests failed|^\s+[0-9]+ - ' "$scratch/test.log" || true
  echo "package: test run in $suite ended with $code after $(( $(date +%s) - started )) s (dist/$suite/test.log)"
  exit $code
fi

# The chroot with the build dependencies, kept while debian/control is the same.
key=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$root/debian/control" | sha256sum | cut -c1-16)
prepared="$LIAISON_CHROOT_CACHE/$suite-build-$key.tar"
if [ -e "$prepared" ] && { [ ! -f "$prepared" ] || [ ! -s "$prepared" ]; }; then
  echo "package: $prepared is not a tarball (a run cut short?); making it again"
  rm -rf --one-file-system -- "$prepared"
fi
if [ ! -f "$prepared" ]; then
  echo "package: installing the build dependencies into a $suite chroot"
  chroot_unpack "$base" "$tree"
  mkdir -p "$tree/var/tmp/control/debian"
  cp "$root/debian/control" "$root/debian/changelog" "$tree/var/tmp/control/debian/"
  chroot_run "$tree" /bin/sh -c '
    apt-get update -q &&
    apt-get install -y -q --no-install-recommends build-essential fakeroot lintian &&
    apt-get build-dep -y -q --no-install-recommends /var/tmp/control &&
    apt-get clean && rm -rf /var/tmp/control /var/lib/apt/lists/* &&
    useradd -m -s /bin/sh builder' >"$scratch/deps.log" 2>&1 ||
    { tail -n 30 "$scratch/deps.log"; chroot_fail "installing the build dependencies"; }
  rm -rf --one-file-system -- "$LIAISON_CHROOT_CACHE/$suite"-build-*.tar
  chroot_pack "$tree" "$prepared"
  chroot_remove "$tree"
  echo "package: build chroot ready after $(( $(date +%s) - started )) s"
fi

chroot_unpack "$prepared" "$tree"
copy_source /home/builder/liaison
chroot_run "$tree" chown -R builder:builder /home/builder/liaison
build_started=$(date +%s)
echo "package: dpkg-buildpackage in $suite (log: $scratch/build.log while it runs)"
code=0
chroot_run "$tree" runuser -u builder -- /bin/sh -c '
  cd /home/builder/liaison && dpkg-checkbuilddeps && nice -n 19 dpkg-buildpackage -b -us -uc' \
  >"$scratch/build.log" 2>&1 || code=$?
build_seconds=$(( $(date +%s) - build_started ))
out="$root/dist/$suite"
rm -rf "$out"
mkdir -p "$out"
cp "$scratch/build.log" "$out/build.log"
[ $code -eq 0 ] || { tail -n 40 "$out/build.log"; chroot_fail "dpkg-buildpackage failed in $suite (dist/$suite/build.log)"; }

debs=("$tree"/home/builder/liaison_*.deb)
[ -f "${debs[0]}" ] || chroot_fail "no liaison_*.deb was built"
cp "${debs[@]}" "$out/"
deb=$(basename "${debs[0]}")
chroot_run "$tree" runuser -u builder -- lintian --pedantic --info --display-experimental \
  "/home/builder/$deb" >"$out/lintian.txt" 2>&1 || true
lintian_version=$(chroot_run "$tree" lintian --version)

echo "package: $suite: dist/$suite/$deb in ${build_seconds} s (dpkg-buildpackage), $(( $(date +%s) - started )) s in all"
echo "package: Depends: $(dpkg-deb -f "$out/$deb" Depends)"
echo "package: Recommends: $(dpkg-deb -f "$out/$deb" Recommends)"
if [ -s "$out/lintian.txt" ]; then
  echo "package: $lintian_version --pedantic --info says:"
  sed 's/^/  /' "$out/lintian.txt"
else
  echo "package: $lintian_version --pedantic --info: nothing to say"
fi
if grep -q '^[EW]: ' "$out/lintian.txt"; then
  chroot_fail "lintian reports errors or warnings"
fi
