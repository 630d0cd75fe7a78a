#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those that are missing.
# Usage: tools/install-deps.sh PROFILE...
#   run      build and run the program
#   test     run, plus the test and benchmark tools
#   fuzz     run, plus clang and its fuzzing runtime
#   lint     the source and manual page checks
#   package  the Debian package build
#   package-check  the checks of the package and of the README on a fresh
#            Debian root (lintian, hardening-check, debootstrap)
set -euo pipefail

run_packages=(g++ make cmake ninja-build pkg-config libncurses-dev
              libarchive-dev libdsk4-dev zlib1g-dev libdeflate-dev nettle-dev
              libsqlite3-dev)
# Only tools/make-fixtures.sh needs: dosfstools libdsk-utils faketime
# bzip2 xz-utils zstd lzip zip 7zip (the fixtures are committed).
# mtools: mdir, the benchmarks' reference for the scans of diskettes;
# locales: the tests make a Latin-1 locale; qemu-user: processors that lack
# a feature of the wide paths, emulated.
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev tmux mtools
               bash-completion locales qemu-user)
fuzz_packages=(clang)
lint_packages=(clang-format clang-tidy groff-base man-db)
package_packages=(dpkg-dev file)
package_check_packages=(lintian devscripts debootstrap)

if (($# == 0)); then
  echo "usage: $0 run|test|fuzz|lint|package|package-check..." >&2
  exit 2
fi

wanted=()
for profile in "$@"; do
  case "$profile" in
    run) wanted+=("${run_packages[@]}") ;;
    test) wanted+=("${run_packages[@]}" "${test_packages[@]}") ;;
    fuzz) wanted+=("${run_packages[@]}" "${fuzz_packages[@]}") ;;
    lint) wanted+=("${lint_packages[@]}") ;;
    package) wanted+=("${package_packages[@]}") ;;
    package-check) wanted+=("${package_packages[@]}" "${package_check_packages[@]}") ;;
    *)
      echo "$0: unknown profile $profile" >&2
      exit 2
      ;;
  esac
done

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
updated=false

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# install_missing PACKAGE...: installs those of PACKAGE... not yet installed.
install_missing() {
  local missing=()
  for package in "$@"; do
    installed "$package" || missing+=("$package")
  done
  ((${#missing[@]} > 0)) || return 0
  if [[ -n $sudo ]] && ! command -v sudo >/dev/null; then
    echo "$0: missing packages: ${missing[*]}" >&2
    echo "$0: sudo is not installed; as root run:" \
      "apt-get install ${missing[*]}" >&2
    exit 1
  fi
  if ! $updated; then
    $sudo apt-get update
    updated=true
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

install_missing "${wanted[@]}"

# The fuzzing runtime comes with clang in some Debian releases and in a
# package named after clang's version in others.
fuzz_target='int LLVMFuzzerTestOneInput(const char* d, long n) { return 0; }'
if [[ " $* " == *" fuzz "* ]] &&
  ! echo "$fuzz_target" | clang -x c -fsanitize=fuzzer,address,undefined \
    -o /dev/null - 2>/dev/null; then
  major="$(clang -dumpversion | cut -d. -f1)"
  if apt-cache show "libclang-rt-$major-dev" >/dev/null 2>&1; then
    install_missing "libclang-rt-$major-dev"
  fi
fi
