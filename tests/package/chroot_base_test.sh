#!/usr/bin/env bash
# The cached base of tools/chroot.sh, with a stand-in for mmdebstrap that
# behaves as the real one does: it writes a folder unless asked for a
# tarball (--format=tar) or given a name ending in .tar. Each row starts
# from a cache in some state and must end with a tarball, a regular file.
#
#   bash tests/package/chroot_base_test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "chroot base test: FAIL $*" >&2; exit 1; }

mkdir -p "$work/bin"
cat >"$work/bin/mmdebstrap" <<'FAKE'
#!/bin/sh
format=""; target=""
for a in "$@"; do
  case "$a" in
    --format=*) format=${a#--format=} ;;
    --*) ;;
    *) [ -z "$suite_seen" ] && { suite_seen=1; continue; }; [ -z "$target" ] && target=$a ;;
  esac
done
echo run >>"$CALLS"
case "$format:$target" in
  tar:* | :*.tar) tar -cf "$target" -C /etc hostname ;;
  *) mkdir -p "$target/etc" ;;
esac
FAKE
chmod +x "$work/bin/mmdebstrap"
export PATH="$work/bin:$PATH" CALLS="$work/calls"
if [ ! -r /etc/apt/sources.list.d/debian.sources ]; then
  echo "chroot base test: SKIP no /etc/apt/sources.list.d/debian.sources"
  exit 77
fi

# name | how the cache starts | runs of mmdebstrap expected
rows=(
  "empty cache|:|1"
  "a folder left by a cut run|mkdir -p \$tar/etc|1"
  "an empty file|: >\$tar|1"
  "a tarball|tar -cf \$tar -C /etc hostname|0"
)
for row in "${rows[@]}"; do
  IFS='|' read -r name setup runs <<<"$row"
  export LIAISON_CHROOT_CACHE="$work/cache"
  rm -rf "$LIAISON_CHROOT_CACHE" "$CALLS"
  mkdir -p "$LIAISON_CHROOT_CACHE"
  tar="$LIAISON_CHROOT_CACHE/bookworm-minbase.tar"
  eval "$setup"
  got=$(bash -c 'source "$1/../../tools/chroot.sh"; chroot_base bookworm' _ "$here" 2>/dev/null) ||
    fail "$name: chroot_base failed"
  [ "$got" = "$tar" ] || fail "$name: printed '$got'"
  [ -f "$tar" ] && [ ! -L "$tar" ] || fail "$name: $tar is not a regular file"
  tar -tf "$tar" >/dev/null || fail "$name: $tar is no tarball"
  [ "$( (cat "$CALLS" 2>/dev/null || true) | wc -l)" -eq "$runs" ] || fail "$name: mmdebstrap ran $(wc -l <"$CALLS" 2>/dev/null || echo 0) times"
  [ ! -e "$tar.part" ] || fail "$name: $tar.part left behind"
  echo "chroot base test: $name: ok"
done
