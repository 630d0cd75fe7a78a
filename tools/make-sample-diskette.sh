#!/usr/bin/env bash
# Makes share/sample-diskette.img, the 360 KB FAT12 diskette that the README's
# first example catalogues: a label and eight small files. Needs mkfs.fat
# (dosfstools) and mtools; the image is committed, so nothing else does. A
# fixed date, a fixed volume id and `mkfs.fat --invariant` give the same
# bytes on every run.
set -euo pipefail

out="$(cd "$(dirname "$0")/.." && pwd)/share/sample-diskette.img"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TZ=UTC LC_ALL=C MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1

# file NAME DATE LINE...: a text file with DOS line ends, dated DATE.
file() {
  local name=$1 date=$2
  shift 2
  printf '%s\r\n' "$@" >"$work/$name"
  touch -d "$date" "$work/$name"
}

file README.TXT "1991-03-02 10:15" "Sample diskette." \
  "Catalogue it as disk 1, then search, browse and print the catalogue."
file AUTOEXEC.BAT "1991-01-12 09:00" "@ECHO OFF" "PROMPT \$P\$G" \
  "PATH C:\\DOS;C:\\UTIL"
file CONFIG.SYS "1991-01-12 09:02" "FILES=30" "BUFFERS=20"
file LETTER.DOC "1991-02-20 16:40" "Dear Sir," "Thank you for your letter."
file BUDGET.WK1 "1991-02-28 18:05" "Rent 450" "Food 200" "Diskettes 12"
file PHONE.LST "1990-11-05 12:30" "Anna 555-0142" "Ben 555-0187"
file NOTES.TXT "1991-03-01 08:45" "Buy a box of 5.25 inch diskettes."
file CHESS.DOC "1990-12-24 20:00" "How to play: move the pieces with the" \
  "cursor keys and press Enter."

rm -f "$out"
mkfs.fat --invariant -i 19910302 -F 12 -n "SAMPLE" -C "$out" 360 >/dev/null
for name in README.TXT AUTOEXEC.BAT CONFIG.SYS LETTER.DOC BUDGET.WK1 \
  PHONE.LST NOTES.TXT CHESS.DOC; do
  mcopy -i "$out" -m "$work/$name" "::$name"
done
mdir -i "$out" ::
