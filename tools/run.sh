#!/usr/bin/env bash
# Builds VORPLEX and starts it in the folder this script was started from,
# which is where the catalogue files are kept.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/tools/install-deps.sh" run
cmake -S "$here" -B "$here/build" -G Ninja -DBUILD_TESTING=OFF -DVORPLEX_WERROR=OFF
cmake --build "$here/build" --target vorplex
exec "$here/build/vorplex" "$@"
