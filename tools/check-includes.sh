#!/usr/bin/env bash
# Fails when a folder of the logic library includes what its row of the
# table in CONTRIBUTING.md ("Folders, and what may include what") does not
# allow. Every folder may include itself, the C++ standard library and the
# C/POSIX headers; the rest is listed below, one line per folder, and kept
# in step with that table.
#
#   bash tools/check-includes.sh [source root]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

declare -A allowed=(
  [text]='<unicode/'
  [net]='"text/ <curl/'
  [translate]='"text/ "net/ <nlohmann/ <openssl/ <unicode/ <phonenumbers/'
  [relay]='"text/ "net/ "storage/'
  [storage]='"text/ <unicode/ <boost/regex'
)

failed=0
for folder in text net translate relay storage; do
  while IFS= read -r line; do
    file=${line%%:*}
    header=$(sed -E 's/^[^:]*:[0-9]+:#include[[:space:]]*([<"][^>"]*[>"]).*/\1/' <<<"$line")
    [[ $header == \"$folder/* ]] && continue                      # the folder itself
    [[ $header =~ ^\<[a-z0-9_]+(\.h)?\>$ ]] && continue          # standard library, C, POSIX
    [[ $header =~ ^\<(sys|arpa|netinet)/[a-z0-9_/]+\.h\>$ ]] && continue
    ok=0
    for prefix in ${allowed[$folder]}; do
      [[ $header == "$prefix"* ]] && ok=1 && break
    done
    if [ $ok -eq 0 ]; then
      echo "$file: $folder/ may not include $header" >&2
      failed=1
    fi
  done < <(cd "$root" && grep -rnE '^#include[[:space:]]*[<"]' "$folder" --include='*.h' --include='*.cpp' || true)
done
exit $failed
