#!/usr/bin/env bash
# Builds VORPLEX with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test
cmake -S . -B build -G Ninja -DBUILD_TESTING=ON -DVORPLEX_WERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure -j "${JOBS:-$(nproc)}"
