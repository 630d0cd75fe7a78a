#!/usr/bin/env bash
# Builds VORPLEX and starts it in the current directory.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/tools/install-deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja >/dev/null
cmake --build "$here/build" --target vorplex >/dev/null
exec "$here/build/vorplex"
