#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$LIAISON_ROOT"

liaison_install_packages
liaison_build build
liaison_start_xvfb
echo "liaison: tests on DISPLAY=$DISPLAY"
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 300
