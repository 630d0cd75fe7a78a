#!/usr/bin/env bash
# Follows README.md to the letter on a fresh Debian root (debootstrap,
# minbase, bookworm), as root and so without sudo: the source archive
# unpacked, the first run of the menu on the sample diskette, the install
# and the installed program on the installed sample diskette, the package
# built there and installed in a second clean root, and the tests. Every
# command run is a line of the README, found there word for word.
# Needs debootstrap and tmux; ends with "skipped" and status 0 when not
# run as root or when debootstrap cannot reach the Debian packages.
# Usage: tools/fresh-root-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
suite=bookworm
version="$(sed -n 's/^project(vorplex VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt)"
source_folder=vorplex-$version

if [[ $(id -u) -ne 0 ]]; then
  echo "fresh root: skipped, debootstrap and chroot need root"
  exit 0
fi

work="$(mktemp -d /var/tmp/vorplex-fresh-root.XXXXXX)"
tmux_socket="$work/tmux.socket"
mounted=()
cleanup() {
  tmux -S "$tmux_socket" kill-server 2>/dev/null || true
  local at
  for ((at = ${#mounted[@]} - 1; at >= 0; at--)); do
    umount "${mounted[at]}" 2>/dev/null || umount -l "${mounted[at]}" || true
  done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

step() { echo "== fresh root: $*"; }
fail() {
  echo "$0: $*" >&2
  exit 1
}

# The README's command LINE, checked to stand in the README as a command.
readme() {
  grep -qxF "    $1" README.md || fail "README.md has no command line: $1"
  printf '%s\n' "${1#sudo }"
}

# Runs COMMANDS in ROOT as a login of root would, with the build's
# parallelism of the caller (JOBS, CMAKE_BUILD_PARALLEL_LEVEL) if set.
in_root() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i HOME=/root TERM=screen \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    ${JOBS:+JOBS=$JOBS} \
    ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL} \
    /bin/bash -euo pipefail -c "cd /root; $*"
}

mount_in() {
  local root=$1
  mount -t proc proc "$root/proc" && mounted+=("$root/proc")
  mount --bind /dev "$root/dev" && mounted+=("$root/dev")
  mount --bind /dev/pts "$root/dev/pts" && mounted+=("$root/dev/pts")
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
}

# The screen of the program in the terminal of 80 x 25 columns.
session=0
screen() { tmux -S "$tmux_socket" capture-pane -p -t "run$session"; }
wait_for() {
  local text=$1 seconds=${2:-60}
  for ((tenth = 0; tenth < seconds * 10; tenth++)); do
    if screen 2>/dev/null | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  screen >&2 || true
  fail "waited $seconds s for \"$text\""
}
keys() { tmux -S "$tmux_socket" send-keys -t "run$session" "$@"; }

# Starts COMMANDS in ROOT in a terminal of 80 x 25; "ended STATUS" is
# written below when they end.
start_in_terminal() {
  local root=$1 commands=$2 script="$work/terminal-$((session + 1)).sh"
  {
    declare -p JOBS CMAKE_BUILD_PARALLEL_LEVEL 2>/dev/null || true
    declare -f in_root
    printf 'in_root %q %q\n' "$root" "$commands"
    echo 'echo ended $?; sleep 3600'
  } >"$script"
  # A new session before the old one ends, so that the server stays.
  LC_ALL=C.UTF-8 tmux -S "$tmux_socket" new-session -d -x 80 -y 25 \
    -s "run$((session + 1))" "bash $script"
  tmux -S "$tmux_socket" kill-session -t "run$session" 2>/dev/null || true
  session=$((session + 1))
}

# At the menu: 2, then disk NUMBER, drive A, and Y when the catalogue is
# new, each with Enter, back at the menu.
add_sample_disk() {
  local number=$1 new=$2
  keys 2 Enter
  wait_for "DISK NUMBER"
  keys "$number" Enter
  wait_for "WHICH DRIVE (A,B)"
  keys A Enter
  if [[ $new == new ]]; then
    wait_for "IS THIS A NEW DATABASE"
    keys Y Enter
  fi
  wait_for "TYPE THE FUNCTION"
}
end_menu() {
  keys 6 Enter
  wait_for "ended 0"
}

# The number of files of disk N in ROOT's ~/catalogue, as PROGRAM lists
# them (the installed vorplex unless given).
files_of_disk() {
  in_root "$1" "cd ~/catalogue && ${3:-vorplex} list" |
    awk -F '\t' -v disk="$2" '$2 == disk' | wc -l
}

step "debootstrap --variant=minbase $suite"
if ! debootstrap --variant=minbase "$suite" "$work/pristine" \
  >"$work/debootstrap.log" 2>&1; then
  if grep -qE 'Failed getting release file|Couldn.t download' \
    "$work/debootstrap.log"; then
    tail -3 "$work/debootstrap.log"
    echo "fresh root: skipped, debootstrap cannot reach the Debian packages"
    exit 0
  fi
  tail -20 "$work/debootstrap.log" >&2
  fail "debootstrap failed"
fi
cp -a "$work/pristine" "$work/package-root"
root=$work/pristine
mount_in "$root"

step "the source archive"
if git -C "$tree" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$tree" ls-files -z --cached --others --exclude-standard |
    tar -C "$tree" --null -T - --transform "s,^,$source_folder/," \
      -czf "$root/root/$source_folder.tar.gz"
else
  tar -C "$tree" --exclude-vcs --exclude='./build*' --exclude=./.cache \
    --transform "s,^\.,$source_folder," -czf "$root/root/$source_folder.tar.gz" .
fi
unpack="$(readme "tar -xf $source_folder.tar.gz") && $(readme "cd $source_folder")"
# The README's lines as written: $src and $PWD expand in the root.
# shellcheck disable=SC2016
first_run="$(readme 'src=$PWD') && $(readme 'mkdir -p ~/catalogue && cd ~/catalogue')
$(readme 'LC_ALL=C.UTF-8 VORPLEX_PRINTER=listing.txt VORPLEX_DRIVE_A=$src/share/sample-diskette.img $src/tools/run.sh')"

step "the first run: tools/run.sh installs, builds and starts the menu"
start_in_terminal "$root" "$unpack && $first_run"
wait_for "TYPE THE FUNCTION" 1800
screen | grep -qF "╔═" || fail "the frames are not drawn as lines"
add_sample_disk 1 new
keys 5 Enter
wait_for "TYPE THE FUNCTION"
end_menu
files="$(files_of_disk "$root" 1 "/root/$source_folder/build/vorplex")"
((files == 8)) ||
  fail "the first run catalogued $files files of the sample diskette, not 8"
grep -q "README" "$root/root/catalogue/listing.txt" ||
  fail "choice 5 printed no listing into listing.txt"

step "the install"
in_root "$root" "cd $source_folder
  $(readme 'cmake -S . -B build -G Ninja -DBUILD_TESTING=OFF')
  $(readme 'cmake --build build')
  $(readme 'sudo cmake --install build')"
start_in_terminal "$root" "$(readme 'cd ~/catalogue && LC_ALL=C.UTF-8 VORPLEX_DRIVE_A=/usr/local/share/vorplex/sample-diskette.img vorplex')"
wait_for "TYPE THE FUNCTION"
add_sample_disk 2 old
end_menu
files="$(files_of_disk "$root" 2)"
((files == 8)) ||
  fail "the installed program catalogued $files files of the installed sample diskette, not 8"

step "the package"
in_root "$root" "cd $source_folder
  $(readme 'tools/install-deps.sh package')
  $(readme 'cmake -S . -B build-deb -G Ninja -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr')
  $(readme 'cmake --build build-deb')
  $(readme '(cd build-deb && cpack -G DEB)')"

step "the package installed in a second clean root"
package_root=$work/package-root
mount_in "$package_root"
mkdir "$package_root/root/build-deb"
cp "$root/root/$source_folder"/build-deb/vorplex_*.deb "$package_root/root/build-deb/"
# apt asks before it installs the dependencies: Y, as the user answers.
echo Y | in_root "$package_root" "apt update
  $(readme 'sudo apt install ./build-deb/vorplex_*.deb')"
start_in_terminal "$package_root" "$(readme 'mkdir -p ~/catalogue && cd ~/catalogue')
  $(readme 'cd ~/catalogue && LC_ALL=C.UTF-8 VORPLEX_DRIVE_A=/usr/share/vorplex/sample-diskette.img vorplex')"
wait_for "TYPE THE FUNCTION"
add_sample_disk 1 new
end_menu
files="$(files_of_disk "$package_root" 1)"
((files == 8)) ||
  fail "the packaged program catalogued $files files of its sample diskette, not 8"

step "the tests"
in_root "$root" "cd $source_folder && $(readme 'tools/test.sh')"

echo "fresh root: the README's commands work to the letter"
