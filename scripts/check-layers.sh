#!/usr/bin/env bash
# Fails when a file includes a header of a folder its own folder may not use. The layers go one
# way, registers <- core <- link <- params <- operation <- bench <- app; the simulator uses core,
# link and the register maps, the tools everything but the windows' composition root, the
# benchmarks everything (they drive the composition root on the simulator). The register maps of
# the module and of the bench modules (registers/) are data that every layer and the simulator
# may name; they include nothing but the standard library. Window code (a ui/ subfolder) sits
# above the logic of its own folder: no file outside ui/ includes a header from one, the
# benchmarks and the README's pictures apart. The build holds the same by giving each library
# its own include root; this is the second line, and it names the file.
#   The include table:  grep -rEo '#include "[a-z]+/' --include=*.h --include=*.cpp \
#     app registers core link params operation bench sim tools perf | sed -E \
#     's#^([a-z]+)/[^:]*:\#include "([a-z]+)/#\1 -> \2#' | sort | uniq -c
set -euo pipefail
cd "$(dirname "$0")/.."
declare -A allowed=(
  [registers]=""
  [core]="registers core"
  [link]="registers core link"
  [params]="registers core link params"
  [operation]="registers core link params operation"
  [bench]="registers core link params operation bench"
  [app]="registers core link params operation bench app"
  [sim]="registers core link sim"
  [tools]="registers core link params operation bench tools"
  [perf]="registers core link params operation bench app sim perf"
  [docs]="registers core link params operation bench app sim"
)
status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS=: read -r file line target; do
    if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
      echo "$file:$line: $folder/ may not include $target/"
      status=1
    fi
  done < <(grep -rnE --include=*.h --include=*.cpp '^#include "[a-z]+/' "$folder" |
    sed -E 's#^([^:]+):([0-9]+):\#include "([a-z]+)/.*#\1:\2:\3#')
done
while IFS=: read -r file line _; do
  echo "$file:$line: only window code may include a ui/ header"
  status=1
done < <(grep -rnE --include=*.h --include=*.cpp '^#include "[a-z]+/ui/' \
  registers core link params operation bench app sim tools | grep -vE '^[a-z]+/ui/')
exit $status
