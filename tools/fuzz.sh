#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a fixed number of
# runs over its committed corpus. New findings land in build-fuzz/findings/;
# copy a crash into tests/fuzz/corpus/<target>/ once it is fixed, so the
# ordinary test run replays it from then on.
#
#   bash tools/fuzz.sh              10,000,000 runs each (the full run)
#   bash tools/fuzz.sh 20000        a short run (CI)
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$LIAISON_ROOT"

runs=${1:-10000000}
dir="$LIAISON_ROOT/build-fuzz"
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLIAISON_FUZZ=ON >/dev/null
cmake --build "$dir" -j "$(nproc)"

mkdir -p "$dir/findings"
status=0
for bin in "$dir"/tests/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin"); short=${name#fuzz_}
  work="$dir/corpus/$short"
  mkdir -p "$work"
  start=$(date +%s)
  if "$bin" -runs="$runs" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$dir/findings/$short-" -print_final_stats=1 \
       "$work" "$LIAISON_ROOT/tests/fuzz/corpus/$short" > "$dir/$short.log" 2>&1; then
    result=ok
  else
    result=FINDING; status=1
  fi
  execs=$(grep -m1 'stat::number_of_executed_units' "$dir/$short.log" | awk '{print $2}' || true)
  echo "fuzz $short: $result, ${execs:-?} runs in $(( $(date +%s) - start )) s (log: $dir/$short.log)"
done
exit $status
