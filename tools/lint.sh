#!/usr/bin/env bash
# Checks the sources and fails on any finding:
#   format  every C++ file of the tree against the committed .clang-format
#   tidy    clang-tidy over src/ with the committed .clang-tidy
#   man     the manual page, as the build makes it, through groff (no
#           warning) and lexgrog
# Usage: tools/lint.sh [format|tidy|man]...   (all three when none is given)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh run lint
steps=("$@")
((${#steps[@]} > 0)) || steps=(format tidy man)

check_format() {
  find src tests bench \( -name '*.cc' -o -name '*.h' \) -print0 | sort -z |
    xargs -0 clang-format --dry-run --Werror
}

configure() {
  cmake -S . -B build-lint -G Ninja -DBUILD_TESTING=OFF >/dev/null
}

check_tidy() {
  configure
  run-clang-tidy -p build-lint -quiet -j "${JOBS:-$(nproc)}" \
    -extra-arg=-Wno-unknown-warning-option "^$PWD/src/"
}

check_man() {
  local warnings
  configure
  warnings="$(groff -ww -z -man build-lint/vorplex.1 2>&1)"
  if [[ -n $warnings ]]; then
    echo "$warnings" >&2
    return 1
  fi
  lexgrog build-lint/vorplex.1
}

status=0
for step in "${steps[@]}"; do
  echo "== lint: $step"
  case "$step" in
    format) check_format || status=1 ;;
    tidy) check_tidy || status=1 ;;
    man) check_man || status=1 ;;
    *)
      echo "$0: unknown step $step" >&2
      status=2
      ;;
  esac
done
exit $status
