#!/usr/bin/env bash
# Makes the diskette images in tests/fixtures that the drive tests read:
# clean FAT12, FAT16 and FAT32 volumes, a full root directory, DOS 1.x
# diskettes without a parameter block, damaged copies, diskettes with the
# facts of their files and the imager's bad-sector filler, and Atari ST
# diskettes, raw and in the MSA form. Needs mkfs.fat
# (dosfstools) and mtools, hmsa (hatari) for the Atari ST images, xxd,
# python3, and for the images in other forms dsktrans
# (libdsk-utils), faketime, gzip, bzip2, xz-utils, zstd, lzip, zip and 7zip;
# the images are committed, so the tests need none of them. A fixed date, fixed volume ids and `mkfs.fat --invariant` give the
# same bytes on every run.
set -euo pipefail

out="$(cd "$(dirname "$0")/.." && pwd)/tests/fixtures"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=315532800 TZ=UTC LC_ALL=C
export MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1
mkdir -p "$out"
rm -f "$out"/*.img "$out"/*.st "$out"/*.msa

# --- byte helpers -----------------------------------------------------------

u8() { od -A n -t u1 -j "$2" -N 1 "$1" | tr -d ' '; }
u16() { echo $(($(u8 "$1" "$2") + 256 * $(u8 "$1" $(($2 + 1))))); }
u32() { echo $(($(u16 "$1" "$2") + 65536 * $(u16 "$1" $(($2 + 2))))); }

# poke FILE OFFSET HEX... writes the bytes in place.
poke() {
  local file=$1 offset=$2
  shift 2
  local bytes=""
  for byte in "$@"; do bytes+="\\x$byte"; done
  printf "%b" "$bytes" |
    dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}
le16() { printf '%02x %02x' $(($1 & 255)) $((($1 >> 8) & 255)); }
le32() { echo "$(le16 $(($1 & 65535))) $(le16 $((($1 >> 16) & 65535)))"; }

# Byte offset of the FAT12/16 root directory, and of root slot N.
root_offset() {
  local bps reserved fats fat_size
  bps=$(u16 "$1" 11) reserved=$(u16 "$1" 14) fats=$(u8 "$1" 16)
  fat_size=$(u16 "$1" 22)
  echo $(((reserved + fats * fat_size) * bps))
}
slot() { echo $(($(root_offset "$1") + 32 * $2)); }

# Copies slot FROM over slot TO.
copy_slot() {
  dd if="$1" of="$1" bs=32 skip=$(($(slot "$1" "$2") / 32)) \
    seek=$(($(slot "$1" "$3") / 32)) count=1 conv=notrunc status=none
}

# Cuts IMAGE after its last sector that holds a non-zero byte. The reader
# reads only what the root directory needs, so the empty rest of a volume
# need not be kept.
trim() {
  local last
  last=$(grep -obaP '[^\x00]' "$1" | tail -n 1 | cut -d: -f1)
  truncate -s $(((last / 512 + 1) * 512)) "$1"
}

# --- building blocks --------------------------------------------------------

printf 'sample\r\n' >"$work/sample"
touch -d "@$SOURCE_DATE_EPOCH" "$work/sample"

# format IMAGE KIB MKFS-OPTIONS...
format() {
  local image=$1 size=$2
  shift 2
  rm -f "$image"
  mkfs.fat --invariant -i 1a2b3c4d "$@" -C "$image" "$size" >/dev/null 2>&1
}

# add IMAGE NAME [ATTRIBUTES]: a small file; ATTRIBUTES as mattrib takes them.
add() {
  mcopy -i "$1" -m "$work/sample" "::$2"
  if (($# > 2)); then mattrib -i "$1" "$3" "::$2"; fi
}

# The kinds of entries a root directory holds, in this order: the label
# (made by mkfs), ordinary, read-only, archived, hidden and system files, a
# subdirectory with a file in it, a long name, a deleted slot, a name without
# extension and one more file. Listed: PLAIN.TXT READONLY.TXT ARCHIVE.TXT
# ALONGF~1.TXT README LAST.DAT
fill_standard() {
  add "$1" PLAIN.TXT -a
  add "$1" READONLY.TXT +r
  add "$1" ARCHIVE.TXT +a
  add "$1" HIDDEN.TXT +h
  add "$1" SYSTEM.SYS +s
  mmd -i "$1" ::SUBDIR
  add "$1" SUBDIR/INNER.TXT
  add "$1" "A long file name.txt"
  add "$1" DELETED.TXT
  add "$1" README
  add "$1" LAST.DAT
  mdel -i "$1" ::DELETED.TXT
}

# --- clean volumes ----------------------------------------------------------

format "$out/fat12.img" 360 -F 12 -n "DISK ONE"
fill_standard "$out/fat12.img"

format "$out/fat16.img" 2100 -F 16 -s 1 -r 64 -n "DISK TWO"
fill_standard "$out/fat16.img"
trim "$out/fat16.img"

# FAT32 needs 65525 clusters, so the volume is 33 MB; one FAT and clusters of
# one sector keep the used part small (the FAT itself is 258 KB). The
# root directory is the label, a subdirectory, a hidden file and FILE01.TXT
# to FILE29.TXT: 32 slots, two clusters filled without an end marker, with
# file clusters between them.
fat32="$out/fat32.img"
format "$fat32" 33300 -F 32 -s 1 -f 1 -n "DISK THREE"
mmd -i "$fat32" ::SUBDIR
add "$fat32" HIDDEN.TXT +h
for n in $(seq -w 1 29); do add "$fat32" "FILE$n.TXT"; done
trim "$fat32"
fat32_fat=$(($(u16 "$fat32" 14) * 512))
second_root=$(u32 "$fat32" $((fat32_fat + 4 * 2)))
if ((second_root < 3 || second_root > 64)) ||
  (($(u32 "$fat32" $((fat32_fat + 4 * second_root))) < 0x0ffffff8)); then
  echo "make-fixtures: unexpected FAT32 root chain" >&2
  exit 1
fi

# 224 files fill a FAT12 root directory of 224 slots with no end marker; a
# directory slot written at the start of the data area must not be listed.
full="$out/fat12_full_root.img"
format "$full" 200 -F 12 -r 224
mkdir "$work/full"
for n in $(seq -w 1 224); do
  : >"$work/full/FILE$n.TXT"
  touch -d "@$SOURCE_DATE_EPOCH" "$work/full/FILE$n.TXT"
done
mcopy -i "$full" -m "$work/full"/* ::
poke "$full" "$(slot "$full" 224)" 42 45 59 4f 4e 44 20 20 54 58 54 20

# DOS 1.x diskettes: formatted with the standard geometry of their media
# byte, then the parameter block (bytes 3 to 61) blanked out.
dos1x() {
  local image="$out/dos1x_$1.img" size=$2 media=$3 spc=$4 root=$5
  format "$image" "$size" -F 12 -a -R 1 -f 2 -s "$spc" -r "$root" -M "$media"
  add "$image" COMMAND.COM
  add "$image" "DISK$1.TXT"
  dd if=/dev/zero of="$image" bs=1 seek=3 count=59 conv=notrunc status=none
  trim "$image"
}
dos1x 160k 160 0xfe 1 64
dos1x 180k 180 0xfc 1 64
dos1x 320k 320 0xff 2 112
dos1x 360k 360 0xfd 2 112

# --- damaged copies ---------------------------------------------------------

# variant NAME SOURCE [BYTES]: a copy to damage, of the first BYTES only.
variant() {
  if (($# > 2)); then
    head -c "$3" "$out/$2.img" >"$out/$1.img"
  else
    cp "$out/$2.img" "$out/$1.img"
  fi
  echo "$out/$1.img"
}

# A first byte 0x05 stands for 0xE5 in the name.
poke "$(variant fat16_e5 fat16)" "$(slot "$out/fat16.img" 1)" 05
# The same name twice in the directory.
copy_slot "$(variant fat16_twice fat16)" 11 12

# The boot sector fields, each damaged on its own, on a small FAT12 volume
# whose media byte is not one of DOS 1.x.
base="$work/base.img"
format "$base" 64 -F 12 -s 1 -r 16
add "$base" PLAIN.TXT
trim "$base"
damaged() {
  local image="$out/bad_$1.img"
  cp "$base" "$image"
  poke "$image" "$2" "${@:3}"
}
damaged bps_zero 11 00 00
damaged bps_1000 11 e8 03
damaged bps_256 11 00 01
damaged bps_8192 11 00 20
damaged bps_one 11 01 00
damaged bps_513 11 01 02
damaged bps_65535 11 ff ff
damaged bps_128 11 80 00
damaged bps_32768 11 00 80
damaged spc_zero 13 00
damaged spc_three 13 03
damaged reserved_zero 14 00 00
damaged fats_zero 16 00
damaged fats_three 16 03
damaged root_entries_zero 17 00 00
damaged total_zero 19 00 00
# Both FAT sizes: the 16-bit one, and the 32-bit one read when it is 0.
damaged fat_size_zero 22 00 00
poke "$out/bad_fat_size_zero.img" 36 00 00 00 00
damaged reserved_huge 14 ff ff
# The 360 KB volume has the geometry and media byte of a DOS 1.x diskette:
# a possible sector size keeps its parameter block in charge (256: not
# read), an impossible one leaves the media byte to decide (1000: read).
poke "$(variant fat12_bps_256 fat12)" 11 00 01
trim "$out/fat12_bps_256.img"
poke "$(variant fat12_bps_1000 fat12)" 11 e8 03
trim "$out/fat12_bps_1000.img"
# A FAT of one sector on a volume of 4193 clusters.
poke "$(variant bad_fat_too_small fat16 4096)" 22 01 00
head -c 1024 "$base" >"$out/bad_truncated.img"
head -c 100 "$base" >"$out/bad_tiny.img"
head -c 4096 /dev/zero >"$out/bad_zeros.img"
for _ in $(seq 1 128); do printf 'not a diskette\n'; done >"$out/bad_text.img"

# FAT32: the root cluster chain and the root cluster field.
root_link=$((fat32_fat + 4 * second_root))
poke "$(variant fat32_loop fat32)" "$root_link" $(le32 2)
poke "$(variant fat32_free_link fat32)" $((fat32_fat + 8)) $(le32 0)
poke "$(variant fat32_link_beyond fat32)" $((fat32_fat + 8)) \
  $(le32 0x0fffff00)
# Faults found in the boot sector need only its first sectors.
poke "$(variant fat32_root_cluster_zero fat32 4096)" 44 $(le32 0)
poke "$(variant fat32_root_cluster_beyond fat32 4096)" 44 $(le32 0x00fffff0)
poke "$(variant fat32_version fat32 4096)" 42 00 01
poke "$(variant fat32_inactive_fat fat32 4096)" 40 $(le16 $((0x80 | 1)))

# A FAT32 parameter block on a volume too small to be FAT32 by its cluster
# count.
format "$out/fat32_too_few_clusters.img" 100 -F 32 -s 1 -f 1
trim "$out/fat32_too_few_clusters.img"

# --- the facts of files ------------------------------------------------------

# repeat TEXT SIZE: TEXT over and over, cut at SIZE bytes.
repeat() {
  local text=""
  while ((${#text} < $2)); do text+=$1; done
  printf '%s' "${text:0:$2}"
}

# put FOLDER NAME SIZE DATE: a file of SIZE bytes, its text made of NAME (so
# that two files of one NAME hold the same bytes), modified at DATE.
put() {
  local file="$1/$2"
  mkdir -p "$1"
  repeat "$2" "$3" >"$file"
  touch -d "$4" "$file"
}

# A diskette as a collector keeps one: a label, files of several sizes and
# dates (an empty one, one over several clusters), hidden and read-only
# ones, and folders two deep. DOCS/NOTE.TXT holds the bytes of README.TXT.
facts="$out/facts.img"
format "$facts" 360 -F 12 -n "COLLECTION"
root="$work/facts"
put "$root" README.TXT 100 "1991-03-15 14:30:22"
put "$root" EMPTY.DAT 0 "1985-01-01 00:00:00"
put "$root" BIG.BIN 5000 "1999-12-31 23:59:58"
put "$root" HIDDEN.SYS 10 "1992-06-01 08:00:00"
put "$root" READONLY.TXT 20 "1993-07-04 12:00:00"
put "$root/GAMES" GAME.EXE 2048 "1994-02-28 09:15:00"
put "$root/GAMES/DOOM" DOOM.WAD 700 "1994-12-10 00:00:02"
mkdir -p "$root/DOCS"
repeat README.TXT 100 >"$root/DOCS/NOTE.TXT"
touch -d "1995-05-05 05:05:04" "$root/DOCS/NOTE.TXT"
for name in README.TXT EMPTY.DAT BIG.BIN HIDDEN.SYS READONLY.TXT; do
  mcopy -i "$facts" -m "$root/$name" "::$name"
done
mattrib -i "$facts" -a +h ::HIDDEN.SYS
mattrib -i "$facts" +r ::READONLY.TXT
mmd -i "$facts" ::GAMES ::GAMES/DOOM ::DOCS
mcopy -i "$facts" -m "$root/GAMES/GAME.EXE" ::GAMES/GAME.EXE
mcopy -i "$facts" -m "$root/GAMES/DOOM/DOOM.WAD" ::GAMES/DOOM/DOOM.WAD
mcopy -i "$facts" -m "$root/DOCS/NOTE.TXT" ::DOCS/NOTE.TXT

# Another diskette with the contents of README.TXT and GAME.EXE under other
# names, and a file of its own.
twin="$out/facts_twin.img"
format "$twin" 360 -F 12 -n "TWIN"
cp -p "$root/README.TXT" "$work/COPY.TXT"
cp -p "$root/GAMES/GAME.EXE" "$work/PLAY.EXE"
put "$work" OWN.TXT 30 "2001-01-01 10:00:00"
for name in COPY.TXT PLAY.EXE OWN.TXT; do
  mcopy -i "$twin" -m "$work/$name" "::$name"
done

# The imager's filler over one sector: of the boot sector, the root
# directory, the FAT in use, a folder below the root, and the third sector
# of BIG.BIN's data.
# filler IMAGE OFFSET: the filler over the sector at OFFSET.
filler() {
  repeat '-=[BAD SECTOR]=-' 512 |
    dd of="$1" bs=512 seek=$(($2 / 512)) conv=notrunc status=none
}
# first_cluster IMAGE PATTERN: the first cluster of the slot whose name
# bytes are PATTERN.
first_cluster() {
  local at
  at=$(grep -obaP "$2" "$1" | head -n 1 | cut -d: -f1)
  u16 "$1" $((at + 26))
}
# cluster_offset IMAGE CLUSTER: the byte offset of a data cluster.
cluster_offset() {
  local bps spc
  bps=$(u16 "$1" 11) spc=$(u8 "$1" 13)
  echo $(($(root_offset "$1") + $(u16 "$1" 17) * 32 + ($2 - 2) * spc * bps))
}
filler "$(variant filler_boot facts)" 0
filler "$(variant filler_root facts)" "$(root_offset "$facts")"
filler "$(variant filler_fat facts)" $(($(u16 "$facts" 14) * 512))
filler "$(variant filler_folder facts)" \
  "$(cluster_offset "$facts" "$(first_cluster "$facts" 'GAMES      \x10')")"
filler "$(variant filler_data facts)" \
  $(($(cluster_offset "$facts" "$(first_cluster "$facts" 'BIG     BIN')") + 1024))
for image in "$facts" "$twin" "$out"/filler_*.img; do trim "$image"; done

# An Atari ST diskette, raw (.st) and run-length coded by hmsa (.msa); the
# Atari boot sector has no signature and a serial of three bytes.
st="$work/atari.st"
rm -f "$st"
mkfs.fat --invariant -A -C "$st" 720 >/dev/null 2>&1
for name in README.TXT BIG.BIN; do mcopy -i "$st" -m "$root/$name" "::$name"; done
# hmsa ends with status 1 after a conversion too: its output is checked.
(cd "$work" && hmsa atari.st >/dev/null) || true
cp "$work/atari.msa" "$out/atari.msa"
cp "$st" "$out/atari.st"
trim "$out/atari.st"
# A 360 KB one holding bytes without runs, so that hmsa keeps a track as it
# stands beside the run-length coded ones.
noise="$work/atari_noise.st"
rm -f "$noise"
mkfs.fat --invariant -A -C "$noise" 360 >/dev/null 2>&1
for n in $(seq 1 300); do printf '%s' "$n" | sha256sum | cut -c1-64; done |
  xxd -r -p >"$work/NOISE.BIN"
touch -d "@$SOURCE_DATE_EPOCH" "$work/NOISE.BIN"
mcopy -i "$noise" -m "$work/NOISE.BIN" ::NOISE.BIN
(cd "$work" && hmsa atari_noise.st >/dev/null) || true
cp "$work/atari_noise.msa" "$out/atari_noise.msa"
cp "$noise" "$out/atari_noise.st"
trim "$out/atari_noise.st"

# --- the same diskette in other forms -----------------------------------------

# Sector images written by the disk-image library, compressed streams and
# archives of fat12.img; they must list exactly what fat12.img lists. The
# clock is frozen for the formats that record the time they were written.
cp "$out/fat12.img" "$work/fat12.img"
rm -f "$out"/fat12.{imd,td0,cqm,ldbs,qrst,cfi,zip,7z} "$out"/fat12_1440k.* \
  "$out"/fat12.*.{gz,bz2,xz,zst,lz,zip} \
  "$out"/bad_*.{imd,td0,gz,xz,zip}
sector_image() {
  faketime '1980-01-01 00:00:00' dsktrans -otype "$1" "$work/fat12.img" "$2" \
    >/dev/null 2>&1
}
sector_image imd "$out/fat12.imd"
sector_image tele "$out/fat12.td0"
sector_image copyqm "$out/fat12.cqm"
sector_image ldbs "$out/fat12.ldbs"
sector_image qrst "$out/fat12.qrst"
sector_image cfi "$out/fat12.cfi"
# Formats that keep every sector in full are committed compressed.
for type in dsk edsk ydsk jv3; do
  sector_image "$type" "$work/fat12.$type"
  gzip -9 -n -c "$work/fat12.$type" >"$out/fat12.$type.gz"
done

gzip -9 -n -c "$work/fat12.img" >"$out/fat12.img.gz"
bzip2 -9 -c "$work/fat12.img" >"$out/fat12.img.bz2"
xz -9 -c "$work/fat12.img" >"$out/fat12.img.xz"
zstd -q -19 -c "$work/fat12.img" >"$out/fat12.img.zst"
lzip -9 -c "$work/fat12.img" >"$out/fat12.img.lz"

# Archives hold the image with a text file beside it.
mkdir "$work/archive"
cp "$work/fat12.img" "$work/archive/DISK1.IMG"
printf 'Disk one of the set.\r\n' >"$work/archive/README.TXT"
touch -d "@$SOURCE_DATE_EPOCH" "$work/archive"/*
in_archive() { (cd "$work/archive" && "$@"); }
in_archive zip -q -X -9 "$out/fat12.zip" README.TXT DISK1.IMG
in_archive 7zz a -bd -bso0 -mtm=off -mtc=off -mta=off "$out/fat12.7z" \
  README.TXT DISK1.IMG
in_archive tar --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
  -cf - README.TXT DISK1.IMG | gzip -9 -n >"$out/fat12.tar.gz"
in_archive tar --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
  -cf - README.TXT DISK1.IMG | xz -9 >"$out/fat12.tar.xz"
cp "$out/fat12.imd" "$work/archive/DISK1.IMD"
touch -d "@$SOURCE_DATE_EPOCH" "$work/archive/DISK1.IMD"
in_archive zip -q -X -9 "$out/fat12.imd.zip" README.TXT DISK1.IMD
gzip -9 -n -c "$out/fat12.imd" >"$out/fat12.imd.gz"

# A 1.44 MB diskette for the benchmarks, as a sector image and compressed.
format "$work/hd.img" 1440 -F 12 -n "DISK HD"
fill_standard "$work/hd.img"
faketime '1980-01-01 00:00:00' dsktrans -otype imd "$work/hd.img" \
  "$out/fat12_1440k.imd" >/dev/null 2>&1
gzip -9 -n -c "$work/hd.img" >"$out/fat12_1440k.img.gz"

# An ImageDisk image whose sector records say the first sector of
# PLAIN.TXT's data (LBA 12) was read with a data error (type 5) and the
# first of READONLY.TXT's (LBA 14) was not available (type 0).
# imd_damaged IN OUT: the copy with those two records changed.
imd_damaged() {
  python3 - "$1" "$2" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = data.index(0x1A) + 1
damage = {12: 5, 14: 0}  # LBA: new record type
out = bytearray(data[:at])
while at < len(data):
    mode, cyl, head, count, size = data[at:at + 5]
    header = data[at:at + 5 + count * (1 + (head >> 7 & 1) + (head >> 6 & 1))]
    numbers = data[at + 5:at + 5 + count]
    out += header
    at += len(header)
    for number in numbers:
        kind = data[at]
        body = 128 << size if kind in (1, 3, 5, 7) else 1 if kind else 0
        record = data[at + 1:at + 1 + body]
        at += 1 + body
        lba = (cyl * 2 + (head & 1)) * count + number - 1
        if lba in damage and kind in (1, 2):
            kind = damage[lba]
            if kind == 0:
                record = b''
            elif len(record) == 1:
                kind, record = 6, record
        out += bytes([kind]) + record
open(sys.argv[2], 'wb').write(out)
PY
}
imd_damaged "$out/fat12.imd" "$out/fat12_damaged.imd"

# Damaged ones: cut short, headers overwritten, archives with two images or
# none.
# half_of FILE: its first half.
half_of() { head -c $(($(stat -c %s "$1") / 2)) "$1"; }
half_of "$out/fat12.imd" >"$out/bad_truncated.imd"
cp "$out/fat12.imd" "$out/bad_header.imd"
poke "$out/bad_header.imd" 0 58 58 58
cp "$out/fat12.td0" "$out/bad_header.td0"
poke "$out/bad_header.td0" 2 ff ff ff ff ff ff ff ff
half_of "$out/fat12.img.gz" >"$out/bad_truncated.img.gz"
# Reserved flag bits set in the gzip header.
cp "$out/fat12.img.gz" "$out/bad_header.img.gz"
poke "$out/bad_header.img.gz" 3 e0
cp -p "$work/archive/DISK1.IMG" "$work/archive/DISK2.IMG"
in_archive zip -q -X -9 "$out/bad_two_images.zip" DISK1.IMG DISK2.IMG
in_archive zip -q -X -9 "$out/bad_no_image.zip" README.TXT
half_of "$out/fat12.zip" >"$out/bad_truncated.zip"
# flip_bit FILE OFFSET: the lowest bit of the byte at OFFSET inverted.
flip_bit() { poke "$1" "$2" "$(printf %02x $(($(u8 "$1" "$2") ^ 1)))"; }
# One bit flipped in the deflated data: its CRC-32 no longer matches.
cp "$out/fat12.img.gz" "$out/bad_crc.img.gz"
flip_bit "$out/bad_crc.img.gz" 112
# A tar archive written in 4 MiB records, as for a tape, then xz: one bit
# flipped in the stream's index, far past the end of the archive.
in_archive tar --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
  -b 8192 -cf - README.TXT DISK1.IMG | xz -9 >"$out/bad_tail.tar.xz"
flip_bit "$out/bad_tail.tar.xz" $(($(stat -c %s "$out/bad_tail.tar.xz") - 20))

ls -l "$out"
