// The command line end to end: the real program in a temporary folder,
// compared with what the screens write and show for the same catalogues.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/export_text.h"
#include "functions/add_or_update_disk.h"
#include "functions/duplicate_finder.h"
#include "functions/search_catalog.h"
#include "printouts/listing_printout.h"
#include "support/fixture_files.h"
#include "support/test_program.h"
#include "support/tmux_pane.h"
#include "support/vorplex_run.h"

namespace vorplex::testing {
namespace {

// The root file names of `image`, read with the image mapped to drive A. The simulated drive of
// the menu runs and the expected counts of added records both come from here, so a changed fixture
// image moves them together.
std::vector<std::string> Listing(const std::string& image) {
  return MakeHostDriveMap(image, "")->ListRootFiles('A');
}

// Seven records on disks 1 to 6, with two on disk 3. The tests count on both facts: re-scanning
// disk 3 must tell "2 replaced", and the next free number after the largest is 7.
std::vector<CatalogRecord> StartingCatalogue() {
  std::vector<CatalogRecord> records;
  for (int disk = 1; disk <= 6; ++disk) {
    records.push_back(MakeRecord("OLD" + std::to_string(disk) + ".DOC",
                                 static_cast<int16_t>(disk),
                                 "kept words " + std::to_string(disk), "1.2"));
  }
  // Disk 3's second record stands last, apart from its first, so replacing that disk has to find
  // records that are not neighbours.
  records.push_back(MakeRecord("MORE3.DOC", 3, "second of three", "9"));
  return records;
}

// Writes `records` as the catalogue of `folder`; returns its bytes.
std::string PutCatalogue(const TempFolder& folder,
                         const std::vector<CatalogRecord>& records) {
  const std::string bytes = CatalogBytes(records);
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before a program is started on it. Opening it truncates, so a second call in the same
  // folder starts the catalogue afresh.
  std::ofstream(folder.PathOf(kCatalogFile), std::ios::binary) << bytes;
  return bytes;
}

// What menu function 2 writes, given once for each diskette: its number
// as typed (empty takes the suggestion) and its image.
struct MenuDiskette {
  std::string typed;
  std::string image;
};

// Queues the whole session first and only then runs the menu: for each diskette function 2, its
// number and drive A, and at the end 6 to leave. The order of the queued lines must follow the
// order in which the menu asks.
void RunMenuAdds(TestProgram& test, const std::vector<MenuDiskette>& disks,
                 bool new_catalogue) {
  for (size_t i = 0; i < disks.size(); ++i) {
    const std::string image = disks[i].image;
    // The listing is set from a callback queued among the keystrokes. Set directly in the loop, it
    // would already be the last image's when the menu starts, and every diskette would be filed
    // with the same names. `image` is captured by value because the loop's variable is gone by the
    // time the callback runs.
    test.terminal.Line("2").Then(
        [&test, image] { test.drives.listings['A'] = Listing(image); });
    test.terminal.Line(disks[i].typed).Line("A");
    // A catalogue that does not exist yet brings one more question, and only at the first
    // diskette; a "Y" queued at any other point would be taken as the answer to the next prompt.
    if (new_catalogue && i == 0) test.terminal.Line("Y");
  }
  test.terminal.Line("6");
  // A failed ASSERT returns from this helper only. The calling test still goes on to its
  // comparisons, so one broken session can report several failures.
  ASSERT_EQ(test.RunMenu().kind, RunResult::kExited);
}

// Files the same images twice, through the menu in the folder of `test` and through the real
// program in `cli`, and then compares the files both leave behind.
TEST(AddCommand, WritesByteForByteWhatTheMenuWrites) {
  struct Case {
    const char* name;
    bool new_catalogue;
    std::vector<std::string> images;  // as named in the folder
    std::string options;
    std::vector<std::string> typed;  // the menu's answers, one a diskette
  };
  // `images` and `typed` go together by position and must be equally long. `--disk 3` with two
  // images means 3 and 4, so the menu types 3 and then takes the suggestion. The starting
  // catalogue ends at disk 6, hence 7 in the third case. In the last, disk2-v04.img gives 4: the
  // last digits of the name count, not the first, and the leading zero is dropped.
  const std::vector<Case> cases = {
      {"numbers from --disk, replacing disks 3 and 4",
       false,
       {"fat12.img", "fat16.img"},
       "--disk 3",
       {"3", ""}},
      {"after the largest number of a new catalogue",
       true,
       {"fat12.img", "fat32.img", "fat16.img"},
       "",
       {"1", "", ""}},
      {"after the largest number of a catalogue",
       false,
       {"fat32.img"},
       "",
       {"7"}},
      {"numbers from the names",
       false,
       {"games-5.img", "games-12.img", "disk2-v04.img"},
       "--number-from-name --drive B",
       {"5", "12", "4"}},
  };
  const std::vector<std::string> sources = {"fat12.img", "fat16.img",
                                            "fat32.img"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder images;
    std::string paths;
    std::vector<MenuDiskette> menu;
    for (size_t i = 0; i < c.images.size(); ++i) {
      const std::string path = images.PathOf(c.images[i]);
      // The contents are picked by position, not by name: the single image of the third case is
      // called fat32.img but is a copy of fat12.img. Both sides read this same copy, so the
      // comparison holds whatever the name says.
      std::filesystem::copy_file(Fixture(sources[i % sources.size()]), path);
      paths += " " + Quoted(path);
      menu.push_back({c.typed[i], path});
    }
    TestProgram test;
    TempFolder cli;
    // The catalogue is copied before the menu runs, since the menu changes the one in its own
    // folder. Copied later, the command would start from records already added.
    if (!c.new_catalogue) {
      test.WriteCatalog(StartingCatalogue());
      std::filesystem::copy_file(test.folder.PathOf(kCatalogFile),
                                 cli.PathOf(kCatalogFile));
    }
    RunMenuAdds(test, menu, c.new_catalogue);
    const Ran ran = RunVorplex(cli, "add " + c.options + paths);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    // Existence is checked by itself, so that a file which neither side wrote cannot pass as
    // equal.
    for (const char* file : {kCatalogFile, kAddLogFile, kResortFlagFile}) {
      SCOPED_TRACE(file);
      EXPECT_TRUE(test.FileExists(file));
      EXPECT_EQ(ReadText(cli.PathOf(file)), test.ReadFile(file));
    }
    // The compaction's working copy must be gone after a successful run, also in the cases that
    // replaced no records.
    EXPECT_FALSE(std::filesystem::exists(cli.PathOf(kCompactionFile)));
  }
}

TEST(AddCommand, TellsEachDisketteOnItsOwnLine) {
  TempFolder folder;
  PutCatalogue(folder, StartingCatalogue());
  const Ran ran =
      RunVorplex(folder, "add --disk 3 " + Quoted(Fixture("fat12.img")) + " " +
                             Quoted(Fixture("fat16.img")));
  const size_t fat12 = Listing(Fixture("fat12.img")).size();
  const size_t fat16 = Listing(Fixture("fat16.img")).size();
  // Disk 3 starts with OLD3.DOC and MORE3.DOC, disk 4 with OLD4.DOC alone, hence 2 and 1 replaced.
  // The added counts are taken from the images themselves, so they follow the fixtures.
  EXPECT_EQ(ran.out, "3\t" + std::to_string(fat12) + " added\t2 replaced\t" +
                         Fixture("fat12.img") + "\n4\t" +
                         std::to_string(fat16) + " added\t1 replaced\t" +
                         Fixture("fat16.img") + "\n");
  EXPECT_EQ(ran.err, "");  // no progress line off a terminal
}

// The count of a diskette's line is of its own number's records; records
// of other disks that the compaction leaves out for their deleted-marker
// names are told apart.
TEST(AddCommand, TellsMarkedRecordsOfOtherDisksApart) {
  TempFolder folder;
  std::vector<CatalogRecord> records = StartingCatalogue();
  // One record is named exactly by the marker, the other only begins with it, and neither is on
  // disk 3. The line on standard output must therefore still say 2 replaced, while the notice on
  // standard error counts these two. The notice alone does not make the run a failure.
  records.push_back(MakeRecord(kDeletedMarker, 5));
  records.push_back(MakeRecord("XXXXXXXX.OLD", 6));
  PutCatalogue(folder, records);
  const Ran ran =
      RunVorplex(folder, "add --disk 3 " + Quoted(Fixture("fat12.img")));
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.out, "3\t" +
                         std::to_string(Listing(Fixture("fat12.img")).size()) +
                         " added\t2 replaced\t" + Fixture("fat12.img") + "\n");
  EXPECT_EQ(ran.err,
            "vorplex: the compaction for disk 3 also left out 2 records of "
            "other disks whose names begin with XXXXXXXX, the deleted "
            "marker\n");
}

TEST(AddCommand, APathThatCannotBeReadLeavesTheCatalogueAndTheOthersGoOn) {
  TempFolder folder;
  PutCatalogue(folder, StartingCatalogue());
  const std::string damaged = Fixture("bad_zeros.img");
  const std::string missing = folder.PathOf("games-13.img");
  // Three of the four paths fail. bad_zeros.img and plain.img have no digits in their names and
  // are refused for that, before damage or absence is told; games-13.img has a number but no file.
  // The messages come in the order of the paths, and fat12.img, given last, is still filed as disk
  // 12.
  const Ran ran = RunVorplex(
      folder, "add --number-from-name " + Quoted(damaged) + " " +
                  Quoted(missing) + " " + Quoted(folder.PathOf("plain.img")) +
                  " " + Quoted(Fixture("fat12.img")));
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err,
            "vorplex: no disk number from 0 to 32767 in the name: " + damaged +
                "\nvorplex: " + missing +
                ": no diskette, image or folder that VORPLEX may read is "
                "there (error 68)" +
                "\nvorplex: no disk number from 0 to 32767 in the name: " +
                folder.PathOf("plain.img") + "\n");
  // Disk 12 had no records before, so nothing is replaced: the old records stay in their places
  // and the new ones follow in the order of the image's listing.
  std::vector<CatalogRecord> expected = StartingCatalogue();
  for (const std::string& name : Listing(Fixture("fat12.img"))) {
    expected.push_back(MakeRecord(name, 12));
  }
  EXPECT_EQ(ReadText(folder.PathOf(kCatalogFile)), CatalogBytes(expected));
}

// Two paths of one run with one disk number: the later one is refused, and
// the catalogue is that of the other paths added one by one.
TEST(AddCommand, APathWhoseNumberWasFiledInTheRunIsRefused) {
  TempFolder run;
  PutCatalogue(run, StartingCatalogue());
  // Both spellings give 12, and the third name gives 13. The digits of the endings, the 0 of TD0
  // and the 2 of bz2, do not count, although they are the last in the name.
  const std::string first = run.PathOf("games-12.TD0");
  const std::string again = run.PathOf("Games-12.IMA");
  const std::string last = run.PathOf("games-13.img.bz2");
  std::filesystem::copy_file(Fixture("fat12.td0"), first);
  std::filesystem::copy_file(Fixture("fat16.img"), again);
  std::filesystem::copy_file(Fixture("fat12.img.bz2"), last);
  const Ran ran = RunVorplex(run, "add --number-from-name " + Quoted(first) +
                                      " " + Quoted(again) + " " + Quoted(last));
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "vorplex: disk 12 was filed from " + first +
                         " in this run; not filed again from " + again + "\n");

  // The expected files come from two separate runs with the numbers given outright. If the refused
  // path had left anything behind in the catalogue, the log or the resort flag, the folders would
  // differ.
  TempFolder one_by_one;
  PutCatalogue(one_by_one, StartingCatalogue());
  RunVorplex(one_by_one, "add --disk 12 " + Quoted(first));
  RunVorplex(one_by_one, "add --disk 13 " + Quoted(last));
  for (const char* name : {kCatalogFile, kAddLogFile, kResortFlagFile}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadText(run.PathOf(name)), ReadText(one_by_one.PathOf(name)));
  }
}

// A damaged medium, and compressed streams damaged where the listing does
// not look: their own checks fail.
TEST(AddCommand, AReScanThatFailsLeavesTheCatalogueAsItWas) {
  for (const char* name :
       {"bad_zeros.img", "bad_crc.img.gz", "bad_tail.tar.xz"}) {
    TempFolder folder;
    const std::string before = PutCatalogue(folder, StartingCatalogue());
    // Disk 3 has two records to lose here. A failure found only while the image is read must come
    // before any of them is dropped, so the catalogue is compared byte for byte and neither the
    // compaction copy nor the resort flag may exist.
    const Ran ran = RunVorplex(folder, "add --disk 3 " + Quoted(Fixture(name)));
    EXPECT_EQ(ran.status, 1) << name;
    EXPECT_EQ(ran.err,
              "vorplex: " + Fixture(name) +
                  ": not a diskette image that VORPLEX can read, or its "
                  "directory is damaged (error 57)\n");
    EXPECT_EQ(ReadText(folder.PathOf(kCatalogFile)), before) << name;
    EXPECT_FALSE(std::filesystem::exists(folder.PathOf(kCompactionFile)));
    EXPECT_FALSE(std::filesystem::exists(folder.PathOf(kResortFlagFile)));
  }
}

// A file size limit that the copy's kept records fit under, but not the
// new ones: the disk keeps its old records, and no partial copy stays.
TEST(AddCommand, AReScanThatFindsNoRoomLeavesTheCatalogueAsItWas) {
  TempFolder folder;
  // Sixteen records of disk 1 are what a re-scan of disk 3 has to keep; MINE.DOC is the one it
  // would replace, and so the one that is lost if the copy takes the catalogue's place too early.
  std::vector<CatalogRecord> records(16, MakeRecord("OLD.DOC", 1, "kept"));
  records.push_back(MakeRecord("MINE.DOC", 3, "my own words"));
  const std::string before = PutCatalogue(folder, records);
  const std::string image = Fixture("fat12.img");
  // Guards the premise of the test: kept and new records together must exceed the limit of 1024
  // bytes set below. With a smaller fixture the add would simply succeed and nothing would be
  // tested.
  ASSERT_GT(
      16 * kCatalogRecordLength + Listing(image).size() * kCatalogRecordLength,
      1024u);
  // Bash counts `ulimit -f` in units of 1024 bytes, so 1 is the limit checked above. Going past it
  // normally kills a process with SIGXFSZ; ignoring the signal, which `exec` preserves, turns that
  // into a failed write that the program can report. The final echo hands its exit status to the
  // test.
  const std::string status = Output(
      "cd " + Quoted(folder.path()) + " && bash -c " +
      Quoted("trap '' XFSZ; ulimit -f 1; exec " + Quoted(VORPLEX_BINARY) +
             " add --disk 3 " + Quoted(image) + " 2>cli.err >/dev/null") +
      " </dev/null; echo $?");
  EXPECT_EQ(status, "2\n");
  EXPECT_NE(ReadText(folder.PathOf("cli.err")).find("(error 61)"),
            std::string::npos)
      << ReadText(folder.PathOf("cli.err"));
  EXPECT_EQ(ReadText(folder.PathOf(kCatalogFile)), before);
  EXPECT_FALSE(std::filesystem::exists(folder.PathOf(kCompactionFile)));
  EXPECT_FALSE(std::filesystem::exists(folder.PathOf(kResortFlagFile)));
}

TEST(CommandLine, BadInputIsToldAndChangesNothing) {
  struct Case {
    std::string arguments;
    std::string err;
  };
  const std::string image = Quoted(Fixture("fat12.img"));
  const std::string see = " (see vorplex --help)\n";
  // Each message is compared whole. With `--disk 32766` and three images the numbers would be
  // 32766, 32767 and 32768; the run is refused before the first is filed, since the unchanged
  // catalogue is checked below. That message has no pointer to the help.
  const std::vector<Case> cases = {
      {"", ""},  // the folder as it was, checked with every case
      {"--bogus", "vorplex: unknown option '--bogus'" + see},
      {"catalog", "vorplex: unknown command 'catalog'" + see},
      {"add",
       "vorplex: add needs the path of at least one diskette or image" + see},
      {"add --disk 40000 " + image,
       "vorplex: --disk needs a whole number from -32768 to 32767, not "
       "'40000'" +
           see},
      {"add --disk 32766 " + image + " " + image + " " + image,
       "vorplex: the last disk number would be 32768, past 32767\n"},
      {"list --format=json",
       "vorplex: --format is text or csv, not 'json'" + see},
      {"find", "vorplex: find needs exactly one TEXT" + see},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::string before = PutCatalogue(folder, StartingCatalogue());
    if (!c.arguments.empty()) {
      const Ran ran = RunVorplex(folder, c.arguments);
      EXPECT_EQ(ran.status, 2);
      EXPECT_EQ(ran.out, "");
      EXPECT_EQ(ran.err, c.err);
    }
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(folder.path())) {
      names.push_back(entry.path().filename().string());
    }
    // The whole list of names is compared rather than looking for known files, so a leftover under
    // any name fails the case.
    EXPECT_EQ(names, std::vector<std::string>{kCatalogFile});
    EXPECT_EQ(ReadText(folder.PathOf(kCatalogFile)), before);
  }
}

TEST(AddCommand, ACatalogueThatCannotBeWrittenEndsTheRun) {
  TempFolder folder;
  const std::string before = PutCatalogue(folder, StartingCatalogue());
  // A directory in the place of the add log makes opening the log for writing fail, which gives
  // error 75 without any change of permissions.
  std::filesystem::create_directory(folder.PathOf(kAddLogFile));
  const std::string image = Fixture("fat12.img");
  const Ran ran =
      RunVorplex(folder, "add --disk 2 " + Quoted(image) + " " + Quoted(image));
  // A path that cannot be read gives status 1 and the run goes on; a catalogue that cannot be
  // written gives 2 and ends it at the first image. Nothing was filed, so standard output stays
  // empty and disk 2 keeps its old record.
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err,
            "vorplex: VORPLEX.DBF: Path/File access error (error 75): the "
            "catalogue could not be written; " +
                image + " and the paths after it were not added\n");
  EXPECT_EQ(ReadText(folder.PathOf(kCatalogFile)), before);
}

TEST(CommandLine, HelpAndVersion) {
  TempFolder folder;
  const Ran help = RunVorplex(folder, "--help");
  EXPECT_EQ(help.status, 0);
  // Only these fragments are looked for, so the help may be reworded freely as long as each
  // command, option and file named here is still mentioned.
  for (const char* word : {"vorplex add",
                           "--number-from-name",
                           "--drive B",
                           "vorplex find",
                           "--format=text|csv",
                           "vorplex duplicates",
                           "vorplex disks",
                           "--glob",
                           "--long",
                           "--content",
                           "-C DIR",
                           "VORPLEX.SQLITE",
                           "VORPLEX_DRIVE_A",
                           "VORPLEX_DRIVE_B",
                           "VORPLEX_PRINTER",
                           "folder",
                           "Exit status",
                           "vorplex remove --disk N",
                           "--contents",
                           "--subdirectories",
                           "VORPLEX_CONTENTS"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
  const Ran version = RunVorplex(folder, "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("vorplex 2.")) << version.out;
  // Neither needs nor touches the data folder.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(CommandLine, AClosedPipeEndsQuietly) {
  TempFolder folder;
  // The output must be larger than a pipe holds, or the program would finish before `head` closes
  // its end. The names alone, 50000 times 8 bytes, make 400000 bytes, against the 64 KiB of a
  // usual Linux pipe.
  PutCatalogue(folder,
               std::vector<CatalogRecord>(50000, MakeRecord("SAME.TXT", 1)));
  for (const char* command : {"list", "find SAME", "list --format=csv"}) {
    SCOPED_TRACE(command);
    // PIPESTATUS exists in bash only, hence `bash -c`. Its first entry is the program's own
    // status; `$?` would be that of `head`.
    const std::string result =
        Output("cd " + Quoted(folder.path()) + " && bash -c " +
               Quoted(Quoted(VORPLEX_BINARY) + " " + command +
                      " 2>err.txt | head -1; echo \"${PIPESTATUS[0]}\""));
    // The output is the one line that `head` let through and then the status, so the match is on
    // the ending alone.
    EXPECT_TRUE(result.ends_with("\n0\n")) << result;
    EXPECT_EQ(ReadText(folder.PathOf("err.txt")), "");
  }
}

// Output that a full device refuses is a failure with its reason, for every
// command; an add still files its diskette.
TEST(CommandLine, OutputThatCannotBeWrittenIsStatusTwo) {
  const std::string add = "add --disk 9 " + Quoted(Fixture("fat12.img"));
  for (const std::string& command : std::vector<std::string>{
           "--help", "--version", "list", "find OLD", add}) {
    SCOPED_TRACE(command);
    TempFolder folder;
    PutCatalogue(folder, StartingCatalogue());
    // /dev/full can be opened, but a write to it fails for lack of space. Output as short as that
    // of --version may wait in a buffer until the end, so the failure has to be noticed at the
    // last flush too.
    const std::string result =
        Output("cd " + Quoted(folder.path()) + " && " + Quoted(VORPLEX_BINARY) +
               " " + command + " </dev/null >/dev/full 2>err.txt; echo $?");
    EXPECT_EQ(result, "2\n");
    EXPECT_EQ(ReadText(folder.PathOf("err.txt")),
              "vorplex: cannot write the output: No space left on device\n");
  }
}
TEST(AddCommand, ShowsProgressOnATerminalOnly) {
  TempFolder folder;
  const std::string image = Fixture("fat12.img");
  // `script` runs the command on a pseudo-terminal and copies what appears there to its own
  // output. Standard output is redirected to out.txt inside it, so only standard error reaches the
  // terminal, and the two can be checked apart.
  const std::string typescript =
      Output("cd " + Quoted(folder.path()) + " && script -qec " +
             Quoted(Quoted(VORPLEX_BINARY) + " add " + Quoted(image) + " " +
                    Quoted(image) + " >out.txt") +
             " /dev/null </dev/null");
  EXPECT_NE(typescript.find("[1/2] " + image), std::string::npos) << typescript;
  EXPECT_NE(typescript.find("[2/2] " + image), std::string::npos) << typescript;
  EXPECT_EQ(ReadText(folder.PathOf("out.txt")).find('['), std::string::npos);
}

// --- The queries print what the screens show. ---

// Catalogues for the queries: names that pair, one disk twice, negative
// numbers, code page 437 text and a lower-case record.
std::vector<CatalogRecord> QueryCatalogue(int which) {
  // GAME1 pairs within one disk and TOOLA across two, while readme.txt and README.TXT differ in
  // case and make no pair. The bytes 81 and E1 are ü and ß in code page 437.
  if (which == 0) {
    return {MakeRecord("GAME1.EXE", 3, "Space game \x81 \xE1", "1.0"),
            MakeRecord("GAME1.ZIP", 3, "zipped, \"packed\""),
            MakeRecord("TOOLA.ARJ", -12, "tool archive"),
            MakeRecord("TOOLA.A01", 40, "second part", "2"),
            MakeRecord("readme.txt", 15, "lower case"),
            MakeRecord("README.TXT", 1500, "upper case 15")};
  }
  std::vector<CatalogRecord> records;
  // The names F0 to F4 repeat every five records, so equal names are never neighbours until the
  // catalogue is sorted. The numbers fall from 100 by 17 and turn negative at the seventh record:
  // 15, then -2, down to -87.
  for (int i = 0; i < 12; ++i) {
    records.push_back(MakeRecord("F" + std::to_string(i % 5) + ".TXT",
                                 static_cast<int16_t>(100 - i * 17),
                                 "note " + std::to_string(i)));
  }
  return records;
}

// Code page 437 text as the commands write it.
std::string Exported(std::string_view cp437) {
  // A single byte of code page 437 can take several in the exported text, so the buffer is made as
  // large as ExportFieldRoom asks and then cut to the end that PutExportField returns.
  std::string text(ExportFieldRoom(cp437.size()), '?');
  text.resize(static_cast<size_t>(PutExportField(text.data(), cp437, false) -
                                  text.data()));
  return text;
}

// One screen row's text between two columns, as exported.
std::string Cells(const TestProgram& test, int row, int first, int last) {
  // Leading blanks are dropped because numbers stand right of a sign position; a wholly blank
  // stretch gives an empty field. Blanks after the text are left to PutExportField.
  std::string raw = test.Text(row, first, last);
  size_t start = raw.find_first_not_of(' ');
  return Exported(start == std::string::npos ? "" : raw.substr(start));
}

TEST(QueryCommands, FindPrintsTheMatchesTheSearchShows) {
  for (int which = 0; which < 2; ++which) {
    for (const char* text : {"TXT", "1", "-", "game", "ZZZ", "5", "ARJ"}) {
      SCOPED_TRACE(std::to_string(which) + " '" + text + "'");
      TestProgram test;
      test.WriteCatalog(QueryCatalogue(which));
      TempFolder cli;
      std::filesystem::copy_file(test.folder.PathOf(kCatalogFile),
                                 cli.PathOf(kCatalogFile));
      std::string shown;
      // The rows are read after the search text is entered and before the blank that follows it in
      // the script. Fourteen rows are enough: neither catalogue has more than 12 records, so the
      // matches fit on one screen. The first row with a blank name ends them.
      test.terminal.Line(text).Then([&] {
        for (int row = 7; row <= 20; ++row) {
          if (test.Text(row, 5, 16) == std::string(12, ' ')) break;
          shown += Cells(test, row, 5, 16) + "\t" + Cells(test, row, 19, 29) +
                   "\t" + Cells(test, row, 30, 69) + "\n";
        }
      });
      test.terminal.Type(" ");
      ASSERT_EQ(test.Run(SearchCatalog).kind, RunResult::kReturned);
      const Ran ran = RunVorplex(cli, "find " + Quoted(text));
      EXPECT_EQ(ran.out, shown);
      // No match is status 1 with nothing printed, as with grep; "ZZZ" is there for that.
      EXPECT_EQ(ran.status, shown.empty() ? 1 : 0);
    }
  }
}

TEST(QueryCommands, ListPrintsTheRecordsOfTheListing) {
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    TestProgram test;
    test.WriteCatalog(QueryCatalogue(which));
    TempFolder cli;
    std::filesystem::copy_file(test.folder.PathOf(kCatalogFile),
                               cli.PathOf(kCatalogFile));
    ASSERT_EQ(test.Run(ListingPrintout).kind, RunResult::kReturned);
    // Each printed record line: name (12), the number with its sign
    // position, a blank, description (40), version (5).
    std::string printed;
    size_t at = 0;
    const std::string& bytes = test.printer.bytes;
    // Each turn steps past one line end and takes the text up to the next, without consuming that
    // one, so it also opens the following line. Text before the first line end or after the last
    // is not looked at.
    while ((at = bytes.find("\r\n", at)) != std::string::npos) {
      at += 2;
      const size_t end = bytes.find("\r\n", at);
      if (end == std::string::npos) break;
      const std::string line = bytes.substr(at, end - at);
      // The shortest record line has a one-digit number: 12 for the name, 2 for sign position and
      // digit, 1 blank, 40 and 5 make exactly 60. Anything shorter is not a record, and the
      // heading is left out by its text.
      if (line.size() < 60 || line == kListingHeader) continue;
      // The search starts at column 13 because the sign position, column 12, is itself blank for a
      // positive number. For -12 the blank is found at 15, and the field below starts one column
      // earlier and is 3 long; for 3 it is found at 14, and the field is column 13 alone.
      const size_t number_end = line.find(' ', 13);  // after the sign
      auto field = [](std::string_view cp437) { return Exported(cp437); };
      printed += field(line.substr(0, 12)) + "\t" +
                 field(line.substr(13 - (line[12] == '-'),
                                   number_end - 13 + (line[12] == '-'))) +
                 "\t" + field(line.substr(number_end + 1, 40)) + "\t" +
                 field(line.substr(number_end + 41, 5)) + "\n";
    }
    const Ran ran = RunVorplex(cli, "list");
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, printed);
    // Keeps the test from passing when the loop above recognises too few lines and the command
    // prints equally few.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'),
              static_cast<long>(QueryCatalogue(which).size()));
  }
}

TEST(QueryCommands, ListPrintsEveryRecordOfALargeCatalogue) {
  // More records than the listing reads at a time, each of them different.
  TempFolder folder;
  std::vector<CatalogRecord> records;
  std::string lines;
  for (int i = 1; i <= 9000; ++i) {
    // Steps of 7 run from -32761 to 30232, so every number is different and fits 16 bits. A block
    // read twice, skipped or out of order would show in the comparison.
    const auto disk = static_cast<int16_t>(i * 7 - 32768);
    records.push_back(
        MakeRecord("F" + std::to_string(i), disk, "n " + std::to_string(i)));
    lines += "F" + std::to_string(i) + "\t" + std::to_string(disk) + "\tn " +
             std::to_string(i) + "\t\n";
  }
  PutCatalogue(folder, records);
  const Ran ran = RunVorplex(folder, "list");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.out, lines);
}

TEST(QueryCommands, DuplicatesPrintsThePairsTheFinderShows) {
  // Counts the cases with something to show; without it the test could pass on empty output from
  // both sides.
  int cases_with_pairs = 0;
  for (int which = 0; which < 2; ++which) {
    for (bool pending_sort : {false, true}) {
      SCOPED_TRACE(std::to_string(which) + (pending_sort ? " sorted" : ""));
      TestProgram test;
      test.WriteCatalog(QueryCatalogue(which));
      if (pending_sort) test.WriteFile(kResortFlagFile, "NEW         ");
      TempFolder cli;
      // Everything is copied, the resort flag included, and before the finder runs, since the
      // finder may change the catalogue and the flag.
      for (const auto& entry :
           std::filesystem::directory_iterator(test.folder.path())) {
        std::filesystem::copy_file(entry.path(),
                                   cli.PathOf(entry.path().filename()));
      }
      std::string shown;
      test.terminal.Line("N").Then([&] {
        for (int row = 5; row <= 21; ++row) {
          if (test.Text(row, 5, 12) == std::string(8, ' ')) break;
          std::string line =
              Cells(test, row, 5, 14) + "\t" + Cells(test, row, 15, 27) + "\t" +
              Cells(test, row, 28, 33) + "\t" + Cells(test, row, 34, 48) +
              "\t" + Cells(test, row, 49, 54);
          // The note column is there on every line, empty without a note.
          const std::string note = Cells(test, row, 55, 76);
          line += "\t";
          // The screen sets an arrow before the note and the command does not, so only the text
          // after its four characters is compared.
          if (!note.empty()) line += note.substr(note.find("<---") + 4);
          shown += line + "\n";
        }
      });
      test.terminal.Type(" ");
      ASSERT_EQ(test.Run(DuplicateFinder).kind, RunResult::kReturned);
      const Ran ran = RunVorplex(cli, "duplicates");
      EXPECT_EQ(ran.status, 0);
      EXPECT_EQ(ran.out, shown);
      cases_with_pairs += !shown.empty();
      // The command must leave the catalogue and the flag in the same state as the finder does,
      // whether or not a sort was pending.
      EXPECT_EQ(ReadText(cli.PathOf(kCatalogFile)),
                test.ReadFile(kCatalogFile));
      EXPECT_EQ(std::filesystem::exists(cli.PathOf(kResortFlagFile)),
                test.FileExists(kResortFlagFile));
    }
  }
  EXPECT_EQ(cases_with_pairs, 3);  // all but the unsorted second catalogue
}

// Where there is no catalogue a query finds nothing, says so and makes no
// file.
TEST(QueryCommands, NoCatalogueIsAnEmptyOneAndStaysAbsent) {
  TempFolder folder;
  struct Case {
    const char* arguments;
    int status;
    const char* out;
  } cases[] = {{"find GAME", 1, ""},
               {"find --glob 'GAME*'", 1, ""},
               {"list", 0, ""},
               {"list --format=csv", 0, "name,disk,description,version\n"},
               {"list --long --disk 1", 0, ""},
               {"disks", 0, ""},
               {"duplicates", 0, ""},
               {"duplicates --content", 0, ""}};
  // All cases share one folder, and its files are checked after each, so the command that first
  // creates one is named. Only `find` gives status 1; the others treat no records as a valid
  // answer, and csv output still has its heading.
  for (const Case& c : cases) {
    const Ran ran = RunVorplex(folder, c.arguments);
    EXPECT_EQ(ran.status, c.status) << c.arguments;
    EXPECT_EQ(ran.out, c.out) << c.arguments;
    EXPECT_EQ(ran.err,
              "vorplex: no catalogue here (VORPLEX.DBF is not in this "
              "folder)\n")
        << c.arguments;
    EXPECT_FALSE(std::filesystem::exists(folder.PathOf(kCatalogFile)))
        << c.arguments;
    EXPECT_FALSE(std::filesystem::exists(folder.PathOf("VORPLEX.SQLITE")))
        << c.arguments;
  }
}

TEST(QueryCommands, CsvHasAHeaderAndQuotesItsFields) {
  TempFolder folder;
  PutCatalogue(folder, QueryCatalogue(0));
  const Ran list = RunVorplex(folder, "list --format=csv");
  // Only the field with a comma and quotes is quoted, and its inner quotes are doubled. An empty
  // version still leaves its comma, so each line has four fields, and the code page 437 letters
  // arrive as UTF-8.
  EXPECT_EQ(list.out,
            "name,disk,description,version\n"
            "GAME1.EXE,3,Space game ü ß,1.0\n"
            "GAME1.ZIP,3,\"zipped, \"\"packed\"\"\",\n"
            "TOOLA.ARJ,-12,tool archive,\n"
            "TOOLA.A01,40,second part,2\n"
            "readme.txt,15,lower case,\n"
            "README.TXT,1500,upper case 15,\n");
  const Ran pairs = RunVorplex(folder, "duplicates --format=csv");
  EXPECT_EQ(pairs.out,
            "item,name,disk,other_name,other_disk,note\n"
            "1,GAME1.EXE,3,GAME1.ZIP,3,POSSIBLE ERROR\n"
            "2,TOOLA.ARJ,-12,TOOLA.A01,40,POSSIBLE ARJ FILE\n");
}

}  // namespace
}  // namespace vorplex::testing
