#!/usr/bin/env bash
# Checks the Debian package that `cpack -G DEB` made in BUILD_DIR as a
# distribution would, and fails on any finding:
#   - lintian --pedantic: no error and no warning (spelling tags on the
#     program's own fixed texts aside);
#   - hardening-check on every ELF file of the package.
# Usage: tools/check-package.sh BUILD_DIR
set -euo pipefail
if (($# != 1)); then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$1
debs=("$build"/vorplex_*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f ${debs[0]} ]]; then
  echo "$0: not one package in $build: ${debs[*]}" >&2
  exit 1
fi
deb=${debs[0]}
status=0

echo "== lintian $deb"
# The screens' texts are those of the original program, spelling included.
lintian --pedantic --fail-on error,warning \
  --suppress-tags spelling-error-in-binary "$deb" || status=1

# Every compiler call of the build, for what the ELF files cannot show.
compiled_with() {
  local flag=$1 commands
  commands="$(grep '"command":' "$build/compile_commands.json")"
  [[ -n $commands ]] && ! grep -v -e "$flag" <<<"$commands" >/dev/null
}

# A program is marked as protected against control-flow attacks only when
# every object linked into it is, the C library's start files included; a
# C library built without the marks leaves none to find.
skip=()
start_file="$(${CXX:-c++} -print-file-name=Scrt1.o)"
if ! readelf -n "$start_file" | grep -q 'x86 feature: IBT, SHSTK'; then
  if compiled_with -fcf-protection; then
    echo "control-flow protection: compiled in; $start_file has no marks," \
      "so no program here can carry them"
    skip+=(--nocfprotection)
  fi
fi

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
elf_files=()
while IFS= read -r -d '' file; do
  magic="$(head -c 4 "$file" | tr -d '\0')"
  if [[ $magic == $'\x7fELF' ]]; then elf_files+=("$file"); fi
done < <(find "$root" -type f -print0 | sort -z)
if ((${#elf_files[@]} == 0)); then
  echo "$0: no ELF file in $deb" >&2
  exit 1
fi
for file in "${elf_files[@]}"; do
  echo "== hardening-check ${file#"$root"}"
  # Where every call is proven safe when compiled, no fortified call is
  # left to find: then the build's compiler calls must show the flag.
  file_skip=("${skip[@]}")
  report="$(hardening-check --verbose "$file" || true)"
  if grep -q 'Fortify Source functions: no, only unprotected' <<<"$report"; then
    if compiled_with -D_FORTIFY_SOURCE=2; then
      echo "fortified source: compiled in; no call is left unchecked"
      file_skip+=(--nofortify)
    fi
  fi
  hardening-check "${file_skip[@]}" "$file" || status=1
done
exit $status
