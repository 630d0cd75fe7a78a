/*
 * Checks the bytes that the catalogue listing sends to the printer, and the state of the files and
 * the printer afterwards. A typical test writes a catalogue, runs ListingPrintout and compares the
 * recorded bytes with a text put together from the constants and helpers at the top. Numbered
 * makes a record and NumberedLine the line it must print as, so the two have to change together.
 * The failure tests set a printer error first and queue a key for the report that follows.
 */
#include "printouts/listing_printout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "platform/printer/printer_port.h"
#include "shell/session.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

const std::string kHeaderLine =
    "    NAME     ##               DESCRIPTION               VER \r\n";
const std::string kPageEnd = "\f\r\n";
const std::string kCloseLine = "\x14\r\n";

// Record n of a generated catalogue: FILEnnnn.ZIP on disk n, a description
// naming it and the version "1.0".
CatalogRecord Numbered(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "FILE%04d.ZIP", n);
  return MakeRecord(name, static_cast<int16_t>(n), "ABOUT " + std::string(name),
                    "1.0");
}

std::string NumberedLine(int n) {
  char line[128];
  // The name fills its 12 columns and the description its 40: "ABOUT FILE0001.ZIP" has 18
  // characters and %22s adds 22 blanks. This holds for n up to 9999, where the name is still 12
  // long.
  std::snprintf(line, sizeof line,
                "FILE%04d.ZIP %d ABOUT FILE%04d.ZIP%22s1.0  \r\n", n, n, n, "");
  return line;
}

std::vector<CatalogRecord> Catalogue(int count) {
  std::vector<CatalogRecord> records;
  for (int n = 1; n <= count; ++n) records.push_back(Numbered(n));
  return records;
}

// The name takes 12 columns, the description 40 and the version 5. The number keeps its own width,
// with a blank in place of a missing minus sign and one blank after it, so longer numbers push the
// rest to the right. A version that was not given stays five zero bytes, not blanks.
TEST(ListingPrintout, RecordLineIsTheRecordAsStored) {
  struct Case {
    CatalogRecord record;
    std::string line;
  };
  const Case cases[] = {
      {MakeRecord("readme.txt", 7, "my notes", "v1"),
       "readme.txt  "
       " 7 "
       "my notes" +
           std::string(32, ' ') + "v1   "},
      {MakeRecord("A.B", 0, "x"),
       "A.B         "
       " 0 "
       "x" +
           std::string(39, ' ') + std::string(5, '\0')},
      {MakeRecord("NEG.DAT", -12, "Minus"),
       "NEG.DAT     "
       "-12 "
       "Minus" +
           std::string(35, ' ') + std::string(5, '\0')},
      {MakeRecord("BIG.ARC", 32767, std::string(40, 'd'), "12345"),
       "BIG.ARC     "
       " 32767 " +
           std::string(40, 'd') + "12345"},
      // Both sides of the four-digit numbers written from a table.
      {MakeRecord("F.D", 9999, "x", "1"),
       "F.D          9999 x" + std::string(39, ' ') + "1    "},
      {MakeRecord("F.D", 10000, "x", "1"),
       "F.D          10000 x" + std::string(39, ' ') + "1    "},
      {MakeRecord("F.D", -32768, "x", "1"),
       "F.D         -32768 x" + std::string(39, ' ') + "1    "},
  };
  for (const Case& c : cases) {
    TestProgram test;
    test.WriteCatalog({c.record});
    test.Run(ListingPrintout);
    EXPECT_EQ(test.printer.bytes, kHeaderLine + c.line + "\r\n" + kCloseLine)
        << c.line;
  }
}

TEST(ListingPrintout, HeaderLineHasItsColumns) {
  const std::string header = kListingHeader;
  // Stops here on a shorter header, since substr throws when its start lies past the end.
  ASSERT_EQ(header.size(), 60u);
  EXPECT_EQ(header.substr(4, 4), "NAME");
  EXPECT_EQ(header.substr(13, 2), "##");
  EXPECT_EQ(header.substr(30, 11), "DESCRIPTION");
  EXPECT_EQ(header.substr(56, 4), "VER ");
}

TEST(ListingPrintout, PagesHoldFiftyFourRecordLines) {
  struct Case {
    int records;
    std::vector<int> pages;  // record lines on each page
  };
  // The page end follows the 54th record line even when no record is left. So 54 records give a
  // second page with a header alone, and 55 put one line on it.
  const Case cases[] = {
      {0, {0}},      {1, {1}},           {53, {53}},         {54, {54, 0}},
      {55, {54, 1}}, {108, {54, 54, 0}}, {109, {54, 54, 1}},
  };
  for (const Case& c : cases) {
    TestProgram test;
    // With no records the file is not written, so this case also starts from a missing catalogue.
    if (c.records > 0) test.WriteCatalog(Catalogue(c.records));
    RunResult result = test.Run(ListingPrintout);
    ASSERT_EQ(result.kind, RunResult::kReturned);
    std::string expected;
    int n = 0;
    for (size_t page = 0; page < c.pages.size(); ++page) {
      if (page > 0) expected += kPageEnd;
      expected += kHeaderLine;
      for (int line = 0; line < c.pages[page]; ++line) {
        expected += NumberedLine(++n);
      }
    }
    expected += kCloseLine;
    EXPECT_EQ(test.printer.bytes, expected) << c.records << " records";
  }
}

TEST(ListingPrintout, MissingCatalogueIsCreatedEmpty) {
  TestProgram test;
  test.Run(ListingPrintout);
  EXPECT_EQ(test.printer.bytes, kHeaderLine + kCloseLine);
  EXPECT_TRUE(test.FileExists(kCatalogFile));
  EXPECT_EQ(test.ReadFile(kCatalogFile), "");
}

TEST(ListingPrintout, TrailingPartialRecordPrintedFromThirtyBytes) {
  const std::string whole = CatalogBytes({Numbered(1)});
  const std::string next = CatalogBytes({MakeRecord("PART.ZIP", 9, "cut")});
  struct Case {
    size_t partial;
    bool printed;
  };
  // A record has 59 bytes, so the limit lies at half: 29 bytes are dropped and 30 are printed.
  // With 30, the name, the number 9 and 16 characters of the description are there, and the other
  // 29 bytes print as zeros.
  for (const Case& c :
       {Case{1, false}, Case{29, false}, Case{30, true}, Case{58, true}}) {
    TestProgram test;
    test.WriteFile(kCatalogFile, whole + next.substr(0, c.partial));
    test.Run(ListingPrintout);
    std::string expected = kHeaderLine + NumberedLine(1);
    if (c.printed) {
      // Bytes missing at the end of the file arrive as zero bytes.
      std::string image = next.substr(0, c.partial);
      image.resize(59, '\0');
      expected += image.substr(0, 12) + " 9 " + image.substr(14) + "\r\n";
    }
    expected += kCloseLine;
    EXPECT_EQ(test.printer.bytes, expected) << c.partial << " bytes";
  }
}

TEST(ListingPrintout, ScreenSaysThatItPrints) {
  TestProgram test;
  test.Run(ListingPrintout);
  EXPECT_EQ(test.Text(2, 32, 45), " VORPLEX V2.05");
  EXPECT_EQ(test.Text(6, 30, 58), "PRINTING DATA TO YOUR PRINTER");
  EXPECT_EQ(test.At(6, 30).attribute, 0x13);
  EXPECT_EQ(test.At(6, 58).attribute, 0x13);
  EXPECT_EQ(test.At(6, 59).character, ' ');
}

TEST(ListingPrintout, EndsWithEveryFileAndThePrinterClosed) {
  TestProgram test;
  test.WriteCatalog(Catalogue(3));
  test.Run(ListingPrintout);
  EXPECT_FALSE(test.program.files().IsOpen(1));
  EXPECT_FALSE(test.printer.is_open);
  // The whole listing, close line included, is one job.
  EXPECT_EQ(test.printer.opens, 1);
  EXPECT_EQ(test.printer.closes, 1);
}

TEST(ListingPrintout, NoPrinterFailsBeforeTheCatalogueIsOpened) {
  TestProgram test;
  test.printer.open_error = 68;
  test.terminal.Type(" ");
  RunResult result = test.Run(ListingPrintout);
  EXPECT_EQ(result.kind, RunResult::kExited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(test.printer.bytes, "");
  // Opening a missing catalogue creates it, so its absence shows that the printer failed first.
  EXPECT_FALSE(test.FileExists(kCatalogFile));
  EXPECT_EQ(test.Text(1, 1, 35), "The drive you named is unavailable.");
}

TEST(ListingPrintout, PaperOutMidwayKeepsWhatWasSentAndClosesEverything) {
  TestProgram test;
  test.WriteCatalog(Catalogue(10));
  // The failure falls inside the fourth record line, after five of its bytes. The lines of records
  // 1 to 9 have the same length because their numbers have one digit.
  const size_t sent = kHeaderLine.size() + 3 * NumberedLine(1).size() + 5;
  test.printer.write_error = 27;
  test.printer.fail_after = sent;
  test.terminal.Type(" ");
  RunResult result = test.Run(ListingPrintout);
  EXPECT_EQ(result.kind, RunResult::kExited);
  EXPECT_EQ(test.printer.bytes,
            (kHeaderLine + NumberedLine(1) + NumberedLine(2) + NumberedLine(3) +
             NumberedLine(4))
                .substr(0, sent));
  EXPECT_FALSE(test.program.files().IsOpen(1));
  EXPECT_FALSE(test.printer.is_open);
  EXPECT_EQ(test.ReadCatalog(), Catalogue(10));
}

TEST(ListingPrintout, PrintsCataloguesBeyondSixteenBitRecordNumbers) {
  constexpr int kRecords = 32768 + 3;
  TestProgram test;
  std::string bytes;
  for (int n = 1; n <= kRecords; ++n) {
    // The disk number is n % 100, which stays small while the record count passes 32767. The last
    // record is 32771 and gets 71.
    bytes += CatalogBytes({MakeRecord("F.ZIP", static_cast<int16_t>(n % 100),
                                      n == kRecords ? "LAST" : "x")});
  }
  test.WriteFile(kCatalogFile, bytes);
  test.Run(ListingPrintout);
  const std::string& out = test.printer.bytes;
  size_t lines = 0;
  for (size_t at = out.find("F.ZIP"); at != std::string::npos;
       at = out.find("F.ZIP", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, static_cast<size_t>(kRecords));
  const std::string last = "F.ZIP        71 LAST" + std::string(36, ' ') +
                           std::string(5, '\0') + "\r\n" + kCloseLine;
  ASSERT_GE(out.size(), last.size());
  EXPECT_EQ(out.substr(out.size() - last.size()), last);
}

// A file printer takes each record line into the room it lends; its file
// holds the bytes the statements give, with every control among the fields,
// across page ends and past the room of the file printer's buffer.
TEST(ListingPrintout, FilePrinterGetsTheBytesOfTheStatements) {
  std::vector<CatalogRecord> records;
  const std::string controls("\r\n\b\t\f\x14\x1b\x7f\xff", 9);
  for (int n = 0; n < 9000; ++n) {
    // Every seventh record uses a zero byte and the others walk through the nine controls. As 7
    // and 9 have no common factor, each control still turns up.
    const char code = n % 7 == 0 ? '\0' : controls[n % controls.size()];
    // The number runs past 32767 near the end and wraps to negative: n = 8967 gives 32769, stored
    // as -32767. The description has 1 to 40 characters, up to the full field.
    records.push_back(MakeRecord(
        std::string("F") + code + ".ZIP", static_cast<int16_t>(n * 7 - 30000),
        std::string(n % 40, code) + "D", std::string(1, code)));
  }
  TestProgram recorded;
  recorded.WriteCatalog(records);
  recorded.Run(ListingPrintout);

  TestProgram test;
  test.WriteCatalog(records);
  const std::string printed = test.folder.PathOf("PRINTER.TXT");
  std::unique_ptr<PrinterPort> port = MakeHostPrinterPort(printed);
  Session program(Devices{test.terminal, *port, test.drives, *test.files});
  // Called directly, since test.Run prints to the recording printer. The file is read while the
  // port still exists, so the bytes have to be written out by the time the listing returns.
  ListingPrintout(program);
  EXPECT_GT(recorded.printer.bytes.size(), size_t{600000});
  // Compared with == inside EXPECT_TRUE so that a failure does not print both texts.
  EXPECT_TRUE(test.ReadFile("PRINTER.TXT") == recorded.printer.bytes)
      << "the file differs from the " << recorded.printer.bytes.size()
      << " bytes of the statements";
}

}  // namespace
}  // namespace vorplex::testing
