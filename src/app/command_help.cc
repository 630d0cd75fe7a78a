/*
 * Holds the two texts that command_line.cc prints for the help and version requests, before any
 * folder lock is taken. They are plain constant arrays with no code behind them, so nothing checks
 * the help against the parser: a change to an option in ParseOptions, to a limit in ParseDisk or
 * to an exit status has to be carried over here by hand.
 */
#include "app/command_help.h"

namespace vorplex {

// The macro has to expand to a string literal, since it initialises a char array. RunCommandLine
// appends the array to "vorplex " as a zero-terminated string. A const at namespace scope is local
// to its source file by default; the extern declaration in the included header is what lets
// command_line.cc link to this one.
const char kVersionText[] = VORPLEX_VERSION;

// A raw string, so line breaks, quotes, backslashes and leading blanks are printed exactly as
// typed, and a comment placed inside would be printed too. The first closing parenthesis followed
// directly by a double quote ends the text, so that pair must not appear within it. The text
// starts right after the opening parenthesis and stops without a line end because
// CommandOutput::Line adds one. Some figures repeat values held elsewhere: -32768 to 32767 is the
// int16_t range that ParseDisk enforces, and /dev/fd0 and /dev/fd1 are also the paths that Run
// passes to MakeHostDriveMap.
const char kCommandHelp[] =
    R"(Usage: vorplex                     the catalogue's screens (needs a terminal)
       vorplex add [--disk N | --number-from-name] [--drive B] [--contents]
                   [--subdirectories] PATH...
       vorplex remove --disk N [N...]
       vorplex find TEXT | --glob PATTERN
       vorplex list [--disk N] [--long] [--format=text|csv]
       vorplex disks [--format=text|csv]
       vorplex duplicates [--content] [--format=text|csv]
       vorplex -C DIR ...              any of these in the folder DIR
       vorplex --help | --version

The catalogue is VORPLEX.DBF in the current folder (in DIR with -C DIR),
the facts of its disks and files VORPLEX.SQLITE beside it; one copy of the
program works in a folder at a time.

add         Adds or updates each diskette in turn, as the screens' function 2
            does with PATH as drive A: (B: with --drive B). PATH is a diskette
            image or device, or a folder, which is read as a mounted medium
            (its own files, not the images in it). The disk numbers are N,
            N+1, ... with --disk N (-32768 to 32767); with --number-from-name
            the last run of digits in the file's name before its image and
            container extensions (games-13.img.bz2 is 13); otherwise the
            largest disk number in the catalogue plus 1. A path whose number
            was filed earlier in the run is refused. The old records of each
            number are replaced. Prints one line a diskette: number, files
            added, old records replaced, path. Each disk's facts (label,
            form, the files' folders, sizes, dates, attributes, SHA-256 and
            unreadable sectors) go to VORPLEX.SQLITE once the catalogue has
            its records; a device's files are read and hashed only with
            --contents (images and folders always). --subdirectories makes
            the files in the diskette's folders records too, after the
            root's. Unreadable sectors in files' data or in folders are told
            on standard error and the disk goes in; in the boot sector, the
            FAT or the root directory they are error 57 and nothing goes in.
remove      Takes the records of each disk N out of the catalogue, as the
            screens' function 2 does before a scan that finds no file, and
            its facts with them. A number not in the catalogue is told on
            standard error (status 1); the others are still removed.
find        Prints the records whose name, description or disk number holds
            TEXT (upper-cased), as the screens' search finds them: name, disk
            number and description separated by tabs. With --glob, the
            records whose whole name matches the shell PATTERN (* ? [...]),
            both upper-cased: find --glob 'GAME?.EXE'.
list        Prints every record (of disk N alone with --disk N): name, disk
            number, description and version, separated by tabs, or as
            comma-separated values with a header. --long adds the facts of
            each file: folder, size, date (YYYY-MM-DD HH:MM:SS), attributes
            (R H S A) and SHA-256 ("unreadable" for damaged data), blank
            where they are not known.
disks       Prints one line a disk number of the catalogue: number, records,
            label, form, source path and time of the scan.
duplicates  Sorts the catalogue first when a scan has left it unsorted, then
            prints the neighbouring pairs of the duplicate finder: item,
            name, disk, other name, other disk and the note, empty where
            there is none (POSSIBLE ERROR, POSSIBLE ARJ FILE). With
            --content, the groups of files of the same size and SHA-256 on
            more than one disk or under more than one name: group, size,
            SHA-256, disk, folder and name.

Text is written in UTF-8; trailing blanks and zero bytes are left off; each
line, in CSV too, ends with a line feed alone. Facts that no longer match
the records of their disk (a scan that did not finish) are shown blank.

Exit status: 0 done (find: something found); 1 find found nothing, add
could not read some PATH, or remove was given a disk not in the catalogue; 2 a wrong command line, a folder in use, or a
catalogue that could not be read or written.

Environment (the screens): VORPLEX_DRIVE_A and VORPLEX_DRIVE_B, the image,
device or folder of each drive (default /dev/fd0 and /dev/fd1);
VORPLEX_PRINTER, the printer: a device or file, or |command for a spooler
(default /dev/lp0); VORPLEX_CONTENTS=1, a device's files read and hashed by
the scan of function 2 as well.)";

}  // namespace vorplex
