#!/usr/bin/env bash
# Installs what building and testing VORPLEX needs on a Debian machine, only
# when something is missing.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libncurses-dev libgtest-dev
          libgmock-dev libbenchmark-dev tmux clang libclang-rt-14-dev
          libarchive-dev libdsk4-dev)
# Only tools/make-fixtures.sh needs: dosfstools mtools libdsk-utils faketime
# bzip2 xz-utils zstd lzip zip 7zip (the fixtures are committed).
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
      grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} > 0)); then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi
