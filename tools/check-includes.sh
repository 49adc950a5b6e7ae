#!/usr/bin/env bash
# Fails when a folder of the logic library includes what its row of the
# table in CONTRIBUTING.md ("Folders, and what may include what") does not
# allow. Every folder may include itself, the C++ standard library and the
# C/POSIX headers; the rest is listed below, one line per folder, and kept
# in step with that table. The rooms of app/ may include the logic and Qt;
# what some of them must never include is listed after, one line per room.
#
#   bash tools/check-includes.sh [source root]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

declare -A allowed=(
  [text]='<unicode/'
  [net]='"text/ <curl/'
  [translate]='"text/ "net/ <nlohmann/ <openssl/ <unicode/ <phonenumbers/ <cld2/'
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

# Rooms of app/ and the prefixes they must not include: the flows are built
# by the program, never the other way round; the window and its controls
# know neither the flows nor the start-up.
declare -A forbidden=(
  [app/flows]='"app/program.h"'
  [app/window]='"app/flows/ "app/startup/'
  [app/controls]='"app/flows/ "app/startup/'
)

for room in app/flows app/window app/controls; do
  while IFS= read -r line; do
    file=${line%%:*}
    header=$(sed -E 's/^[^:]*:[0-9]+:#include[[:space:]]*([<"][^>"]*[>"]).*/\1/' <<<"$line")
    for prefix in ${forbidden[$room]}; do
      if [[ $header == "$prefix"* ]]; then
        echo "$file: $room/ may not include $header" >&2
        failed=1
      fi
    done
  done < <(cd "$root" && grep -rnE '^#include[[:space:]]*"' "$room" --include='*.h' --include='*.cpp' || true)
done
exit $failed
