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

exit $failed
