#!/usr/bin/env bash
# Runs the benchmarks on every core and pinned to two cores, and writes
# bench/README.md from those runs: the figures, the date, the machine's cores
# and the load average when each run began. Every case runs at the sizes of
# SIZES; at the sizes of LARGE_SIZES, where the whole set would take too
# long, only the cases named in LARGE_CASES run.
#
#   bench/make-readme.sh                    # 32,767, 1,000,000 and 2,000,000; some cases at 10,000,000
#   SIZES=32767,1000000 LARGE_SIZES= bench/make-readme.sh
#   LARGE_CASES=CommandDuplicatesBesideCopy bench/make-readme.sh
#   BENCH_BUILD=build-bench bench/make-readme.sh
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BENCH_BUILD:-$here/build-bench}"
sizes="${SIZES:-32767,1000000,2000000}"
large_sizes="${LARGE_SIZES-10000000}"
# The cases that take a few seconds at ten million records, each with the
# reference its ratio needs.
large_cases="${LARGE_CASES:-CommandDuplicatesBesideCopy,FastPairLines,PlainPairLines,SortAndPairScan,KeySort,Search,Grep,SearchRare,GrepRare,Listing,CatToFile,EditorLocate,CatToNull}"

if [[ ! -x "$build/bench/vorplex_bench" ]]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target vorplex_bench >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# run NAME [launcher...]: the runs of every case and of the large sizes' cases,
# their tables in $work/NAME.md and the load average at the start in
# $work/NAME.load.
run() {
  local name="$1"
  shift
  cut -d' ' -f1-3 /proc/loadavg >"$work/$name.load"
  "$@" "$build/bench/vorplex_bench" --sizes="$sizes" \
    --markdown="$work/$name.md" | tee "$work/$name.log"
  if [[ -n "$large_sizes" ]]; then
    "$@" "$build/bench/vorplex_bench" --sizes="$large_sizes" \
      --benchmark_filter="^(${large_cases//,/|})/" \
      --markdown="$work/$name.large.md" | tee -a "$work/$name.log"
    cat "$work/$name.large.md" >>"$work/$name.md"
  fi
}
run all
run two taskset -c 0,1

# counts LIST: "32767,1000000" as "32,767 and 1,000,000".
counts() {
  local -a each
  IFS=, read -r -a each <<<"$1"
  local text="" i
  for i in "${!each[@]}"; do
    local n
    n="$(sed -E ':a; s/([0-9])([0-9]{3})($|,)/\1,\2\3/; ta' <<<"${each[i]}")"
    if ((i == 0)); then
      text="$n"
    elif ((i == ${#each[@]} - 1)); then
      text="$text and $n"
    else
      text="$text, $n"
    fi
  done
  echo "$text"
}

cores="$(nproc --all)"
model="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
memory="$(awk '/^MemTotal:/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo)"
sort_version="$(sort --version | head -n 1)"
grep_version="$(grep --version | head -n 1)"
cat_version="$(cat --version | head -n 1)"

{
  cat <<'EOF'
# Benchmarks

`vorplex_bench` generates catalogues (8.3 names: a common syllable and three
or four more characters, the first characters spread over digits, letters and
a few bytes outside `!` to `Z`; one file in twenty is one kept before, on
another diskette or packed another way; disks 1 to 2,000; nine records in ten
"<NO DESCRIP>"), runs the program's own routines on them, and times each
beside the reference it is compared with:

| Function | Reference |
|---|---|
| sort and pair scan: the pending sort with its atomic replacement as the duplicate finder runs it, then the pair scan over the whole catalogue, every pair counted, no screen | GNU `sort` of the records as lines (`LC_ALL=C`, default threads and `--parallel=1`); a key-prefix `std::sort` (12-byte name keys with record indexes, then a gather) and a `std::sort` of whole records, each read from the file and written back |
| duplicate finder with a pending sort, paged through: the same work with every page of pairs drawn and a key typed at every page (reported, no goal) | the same |
| sort and replacement alone | the same |
| `vorplex duplicates` with a pending sort, run as a process, its output to `/dev/null` (reported, no goal) | GNU `sort` |
| the same, beside the least a durable replacement of the catalogue costs | `dd conv=fsync` of the catalogue into a new file, its input in the page cache |
| the duplicate finder with a pending sort, menu choice 3 of the program started on a pseudo-terminal of its own (`TERM=xterm-256color`, `LANG=C.UTF-8`), its keys typed on the terminal: from the Enter that answers the hard-copy question to the first page of pairs drawn with its prompt, as read from the terminal | `vorplex duplicates \| head -17` through the shell on a pseudo-terminal of its own, from its start to the 17th line read from the terminal; both in every round, each with the sort pending |
| search for "GAM" (in one name in fifty: many pages to show) and for "Z9Q" (a few dozen matches) | `grep -c -a -F` of the same text over the lines, its output on a pipe |
| listing into a file | `cat` of the catalogue to a file |
| record editor's locate of a text no record holds (the whole catalogue read) | `cat` of the catalogue to `/dev/null` |
| duplicate finder and search paged through on a real pseudo-terminal | the same through the benchmark terminal; bytes and busy time a page |
| `vorplex add --disk 7` of one 1.44 MB diskette kept as an ImageDisk image and as a gzip image, run as a process (the decoding child's start included) into the workload's catalogue, whose records of disk 7 it replaces | `vorplex add --disk 7` of the plain image of the same diskette |
| `vorplex add` of 300 copies of a full 224-file FAT12 image into a catalogue of 32,767 records, run as a process: as new disk numbers after the largest, and as a re-scan of disks 1 to 300, which the catalogue holds | `mdir` over the same 300 images |
| `vorplex add` of 120 copies of one 1.44 MB diskette kept as an ImageDisk image and as a gzip image into a catalogue of 32,767 records, as new disk numbers after the largest: one process for each image (the goal), and one process for all 120 (reported, no goal); each image decoded by a child of the decoders' helper | `vorplex add` of the same 120 diskettes as plain images, run the same way |
| the drive's listing of those three forms alone, inside the benchmark process, whose size also drives the cost of starting the decoding child (reported, no goal) | the plain image |
| scan of a full 224-file FAT12 image, of a folder of 10,000 files | none (absolute times) |
| sort on a real pseudo-terminal | bytes and frames the terminal receives |
| `vorplex disks` of 32,767 disks and `vorplex list --long` of 1,000,000 records, each as CSV to `/dev/null`, over the facts of every disk (a FAT12 image a disk, each file with its size, date and SHA-256) | `sqlite3 -csv` printing the same rows of `VORPLEX.SQLITE` to `/dev/null` |
| `vorplex duplicates --content` over the facts of 1,000,000 files (one in twenty kept twice) | none (at most 1 s); the size of `VORPLEX.SQLITE` beside the catalogue's (at most 3 times) |

The tools and the program's command line run as processes of their own,
started directly (no shell in between), with their input in the page cache;
each tool's start alone (the same command on an empty input) is reported
beside them. A case that changes the catalogue gets it back (with the
re-sort flag where a sort is pending) before every run, outside the timing.

Every run is checked, so a fast wrong answer fails with a message: the sorted
catalogue byte for byte against `std::sort` of the records (names from `!` on
first, then those below), GNU `sort`'s output byte for byte against the lines
in byte order, the pairs and the matches counted on the screen at every wait
against an independent count (and `grep`'s count), as are the pairs of the
pair scan and the lines `vorplex duplicates` prints, the listing byte for
byte, the locate's "NOT FOUND", the records a scan adds, and after every
`vorplex add` its line, the catalogue's size and the names of disk 7. The
benchmark terminal hands every frame to the program's own screen writer at
most about 60 times a second and before every wait, copying each frame it is
given, as the user's terminal does. The first page of pairs on a
pseudo-terminal and its reference run the program itself, spawned (not
forked from the benchmark, whose workload's memory a fork would copy), and
check that both show the same pairs. The other cases on a pseudo-terminal
run in a child process through the real terminal layer; the parent types a
key on that terminal at every wait, and the busy time is the child's time
outside its waits for a key.

Each fast path is timed beside the plain path the program keeps for it,
inside the benchmark process (the rows "fast path:" of the tables): the
passes on worker threads (the sort's read, laying out and bucket sorts, the
search's blocks, the command line's listing of the records), made to take
the workers at any size, against the same passes on the program's thread
alone; the old catalogue closed on a thread of its own after a replacement,
timed with the read of the new catalogue that follows it, against a plain
rename; the sort over a read-only view of the catalogue in the page cache
against the sort that reads it into memory of its own, as it does where
the host gives no view; and each vector path (AVX2, SSE2) against the plain
loop over the same bytes. A fast path stays only where it is at least 10 % faster on all
cores or pinned to two, and no slower on the other: the passes over fewer
than 131,072 records stay on the program's thread, where the workers cost
more than they save (the rows at 32,767 records), and the search goes on
workers only after 32 blocks without a match. The one fast path removed,
the SSE2 search for the end of a run of printable bytes in a print
statement, took 1.42 to 1.77 times as long as the eight-bytes-at-a-time
loop over the listing's lines, on all cores and on two.

Run (Release build, see the top-level README):

    build-bench/bench/vorplex_bench                         # 32,767 and 1,000,000 records
    build-bench/bench/vorplex_bench --sizes=32767           # one size
    build-bench/bench/vorplex_bench --sizes=10000000        # ten million: 5 GB of files, 4 GB of memory
    bench/make-readme.sh                                    # both runs below, and this file

The ratios are medians of 3 repetitions (of 20 runs at 32,767 records, 5 at
1,000,000, 1 at 10,000,000). Only the ratios carry over between machines;
the load average shows how busy the machine was when a run began. At
10,000,000 records the repetitions of one case differ by up to about half,
so a ratio close to its goal can fall on either side of it from run to run:
the sort's and the listing's writes meet the kernel's write-back, and on a
virtual machine that hands memory left free for a few seconds back to its
host, the first touch of that memory again costs several times more. On
the machine below, `vorplex duplicates` with a pending sort of 10,000,000
records, pinned to two cores, took 2.4 s (0.4 s in the kernel) started
right after the one before and 5.2 s (3.3 s in the kernel) after eight idle
seconds.
EOF
  echo
  echo "## Figures of $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo
  echo "$cores cores ($model), $memory of memory; $sort_version,"
  echo "$grep_version, $cat_version."
  echo
  echo "Every case ran at $(counts "$sizes") records."
  if [[ -n "$large_sizes" ]]; then
    echo "At $(counts "$large_sizes") records only these ran: ${large_cases//,/, }."
  fi
  echo
  echo "### All $cores cores (load average $(cat "$work/all.load") at the start)"
  echo
  cat "$work/all.md"
  echo "### Pinned to two cores, \`taskset -c 0,1\` (load average $(cat "$work/two.load") at the start)"
  echo
  cat "$work/two.md"
} >"$here/bench/README.md"
echo "wrote $here/bench/README.md"
