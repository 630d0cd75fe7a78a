#!/usr/bin/env bash
# Builds the fuzzers with clang under the address and undefined-behaviour
# sanitizers and runs each for a bounded time on its committed corpus.
# Usage: tools/fuzz.sh [seconds per fuzzer, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
tools/install-deps.sh test fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORPLEX_FUZZ=ON -DVORPLEX_SANITIZE=ON -DVORPLEX_WERROR=OFF -DVORPLEX_BENCH=OFF
cmake --build build-fuzz --target $(cd tests/fuzz && ls *_fuzzer.cc | sed 's/\.cc$//')
status=0
for source in tests/fuzz/*_fuzzer.cc; do
  name="$(basename "$source" .cc)"
  corpus="tests/fuzz/corpus/${name%_fuzzer}"
  work="$(mktemp -d)"
  echo "== $name for ${seconds}s"
  if ! "build-fuzz/tests/fuzz/$name" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build-fuzz/ "$work" "$corpus" \
      >"$work.log" 2>&1; then
    tail -n 60 "$work.log"
    status=1
  else
    # The final coverage: edges (cov) and features (ft) reached.
    grep -E '^(stat::number_of_executed_units|Done)|DONE +cov:' "$work.log" || true
  fi
  rm -rf "$work" "$work.log"
done
exit $status
