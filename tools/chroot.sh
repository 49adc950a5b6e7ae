# Clean Debian chroots for tools/package.sh, install-check.sh and plasma-check.sh.
# Source it. Needs root, mmdebstrap and util-linux's unshare.
#
# The base of each release (mmdebstrap --variant=minbase) is made once and
# kept as a tarball in $LIAISON_CHROOT_CACHE; every run unpacks a fresh copy
# into a scratch folder and removes it afterwards. Packages come only from
# the Debian mirror this machine's apt is configured with.

LIAISON_CHROOT_CACHE=${LIAISON_CHROOT_CACHE:-/var/cache/liaison-chroots}

chroot_fail() { echo "chroot: $*" >&2; exit 1; }

# The first archive and security URIs of this machine's deb822 sources.
chroot_mirrors() {
  local sources=/etc/apt/sources.list.d/debian.sources uris
  [ -r "$sources" ] || chroot_fail "no $sources to take the mirror from"
  uris=$(sed -n 's/^URIs:[[:space:]]*//p' "$sources" | tr ' ' '\n' | grep -v '^$')
  CHROOT_MIRROR=$(grep -v -- '-security' <<<"$uris" | head -n1)
  CHROOT_SECURITY=$(grep -- '-security' <<<"$uris" | head -n1)
  [ -n "$CHROOT_MIRROR" ] || chroot_fail "no archive URI in $sources"
}

# chroot_sources <suite>: the apt lines of that release.
chroot_sources() {
  local suite=$1
  chroot_mirrors
  echo "deb $CHROOT_MIRROR $suite main"
  echo "deb $CHROOT_MIRROR $suite-updates main"
  [ -z "$CHROOT_SECURITY" ] || echo "deb $CHROOT_SECURITY $suite-security main"
}

chroot_check_suite() {
  case "$1" in
    bookworm | trixie) ;;
    *) chroot_fail "unknown suite '$1' (bookworm or trixie)" ;;
  esac
  [ "$(id -u)" -eq 0 ] || chroot_fail "needs root (chroots, mounts, device files)"
  command -v mmdebstrap >/dev/null || chroot_fail "mmdebstrap is missing (apt-get install mmdebstrap)"
}

# chroot_base <suite>: prints the path of the cached minimal tarball, made
# first if missing. A half-written tarball never stays behind, and anything
# but a non-empty regular file where the tarball should be (a folder left by
# an older run, an empty file) is removed and made again.
chroot_base() {
  local suite=$1 tar="$LIAISON_CHROOT_CACHE/$1-minbase.tar"
  if [ -e "$tar" ] && { [ ! -f "$tar" ] || [ -L "$tar" ] || [ ! -s "$tar" ]; }; then
    echo "chroot: $tar is not a tarball (a run cut short?); making it again" >&2
    rm -rf --one-file-system -- "$tar"
  fi
  if [ ! -f "$tar" ]; then
    mkdir -p "$LIAISON_CHROOT_CACHE"
    rm -rf --one-file-system -- "$tar.part"
    local sources=()
    mapfile -t sources < <(chroot_sources "$suite")
    echo "chroot: making the $suite base (mmdebstrap minbase)" >&2
    # mmdebstrap picks the output format from the name's ending unless told:
    # "*.part" alone would give a folder.
    nice -n 19 mmdebstrap --quiet --variant=minbase --format=tar "$suite" "$tar.part" "${sources[@]}" >&2 ||
      { rm -rf --one-file-system -- "$tar.part"; chroot_fail "mmdebstrap $suite failed"; }
    [ -f "$tar.part" ] && [ -s "$tar.part" ] ||
      { rm -rf --one-file-system -- "$tar.part"; chroot_fail "mmdebstrap $suite wrote no tarball"; }
    mv "$tar.part" "$tar"
  fi
  echo "$tar"
}

# chroot_unpack <tarball> <folder>: a fresh tree, with this machine's DNS.
chroot_unpack() {
  mkdir -p "$2"
  tar -C "$2" -xf "$1" || chroot_fail "unpacking $1"
  cp /etc/resolv.conf "$2/etc/resolv.conf" 2>/dev/null || true
}

# chroot_pack <folder> <tarball>: keeps a prepared tree for the next run.
chroot_pack() {
  tar -C "$1" --one-file-system -cf "$2.part" . && mv "$2.part" "$2" || { rm -f "$2.part"; chroot_fail "packing $2"; }
}

# chroot_run <folder> <command...>: runs the command as root inside the tree,
# in mount and process namespaces of its own: /proc, /dev/pts and /dev/shm
# are the tree's own and vanish with the command, as does every process it
# left running. With CHROOT_APT_ARCHIVES set to a folder, downloaded
# packages are kept there between runs (only the download is saved: what is
# installed is decided afresh).
chroot_run() {
  local root=$1; shift
  unshare --mount --pid --fork --propagation private -- /bin/sh -c '
    root=$1 archives=$2; shift 2
    mount -t proc proc "$root/proc" &&
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" &&
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm" &&
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp" || exit 125
    if [ -n "$archives" ]; then
      mkdir -p "$archives/partial" && mount --bind "$archives" "$root/var/cache/apt/archives" || exit 125
    fi
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
      DEBIAN_FRONTEND=noninteractive "$@"
  ' chroot "$root" "${CHROOT_APT_ARCHIVES:-}" "$@"
}

# chroot_remove <folder>: the scratch tree, only if nothing is mounted in it.
chroot_remove() {
  local root=$1
  [ -n "$root" ] && [ -d "$root" ] || return 0
  if grep -q " $(realpath "$root")/" /proc/mounts; then
    echo "chroot: $root still has mounts; left in place" >&2
    return 0
  fi
  rm -rf --one-file-system -- "$root"
}

# The command line of a check of a built package, `--suite RELEASE [--deb
# FILE]`, for the calling script ($0: its opening comment is its help, the
# line there that starts "#   sudo bash" its usage): sets `suite` and `deb`,
# by default the package tools/package.sh left in dist/<suite>/. Needs
# `root`, the tree's top.
chroot_package_arguments() { # chroot_package_arguments "$@"
  local usage
  usage=$(grep -m1 '^#   sudo bash' "$0")
  suite=""
  deb=""
  while [ $# -gt 0 ]; do
    case "$1" in
      --suite) suite=${2:-}; shift 2 || chroot_fail "--suite needs a release" ;;
      --suite=*) suite=${1#--suite=}; shift ;;
      --deb) deb=${2:-}; shift 2 || chroot_fail "--deb needs a file" ;;
      -h | --help) sed -n '2,/^[^#]/{/^#/p}' "$0"; exit 0 ;;
      *) echo "unknown option: $1" >&2; echo "$usage" >&2; exit 2 ;;
    esac
  done
  [ -n "$suite" ] || { echo "$usage" >&2; exit 2; }
  chroot_check_suite "$suite"
  if [ -z "$deb" ]; then
    local debs=("$root/dist/$suite"/liaison_*.deb)
    deb=${debs[0]}
  fi
  [ -f "$deb" ] || chroot_fail "no package: run tools/package.sh --suite $suite first, or give --deb"
}
