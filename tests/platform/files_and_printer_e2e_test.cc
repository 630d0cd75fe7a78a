// The real program in a real terminal over data folders and printers that
// are not what they should be: planted links, a folder that may not be
// written, printers that cannot be opened, spoolers that fail or stall.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "support/test_program.h"
#include "support/tmux_pane.h"

namespace vorplex::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kReport[] = "An unexpected FATAL error has occurred.";
constexpr char kUnavailable[] = "The drive you named is unavailable.";

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A record as the scan adds it: five zero bytes of version.
std::string AddedImage(const std::string& name, int16_t disk) {
  return CatalogBytes({MakeRecord(name, disk)}).substr(0, 54) +
         std::string(5, '\0');
}

// How to run the program as a user who may not write what root could:
// nothing as that user already, the setpriv tool as root.
std::string AsUnprivilegedUser() {
  if (::geteuid() != 0) return "";
  return "setpriv --reuid=65534 --regid=65534 --clear-groups";
}

// The unprivileged user can start the program: setpriv is there and the
// build folder is open to others (a build below root's home is not).
bool UnprivilegedUserCanRunProgram() {
  return ::geteuid() != 0 ||
         Output("setpriv --reuid=65534 --regid=65534 --clear-groups test -x " +
                Quoted(VORPLEX_BINARY) + " 2>/dev/null && echo ok") == "ok\n";
}

// A wrapper that shows `folder` read-only (a bind mount in a mount
// namespace of its own) and runs its arguments there.
std::string WithReadOnlyMount(const std::string& folder) {
  return "unshare -rm sh -c " +
         Quoted("mount --bind " + Quoted(folder) + " " + Quoted(folder) +
                " && mount -o remount,bind,ro " + Quoted(folder) +
                " && exec \"$@\"") +
         " sh";
}

bool CanMountReadOnly(const std::string& folder) {
  return Output(WithReadOnlyMount(folder) + " true 2>/dev/null && echo ok") ==
         "ok\n";
}

// Runs its arguments in the subfolder `name` of the pane's folder.
std::string InSubfolder(const std::string& name) {
  return "sh -c " + Quoted("cd " + Quoted(name) + " && exec \"$@\"") + " sh";
}

class RealProgram : public ::testing::Test {
 protected:
  // Kills the processes whose ids a spooler command wrote to ids_.
  ~RealProgram() override {
    std::istringstream ids(ReadText(ids_));
    for (std::string id; ids >> id;) {
      Output("kill -KILL " + id + " 2>/dev/null");
    }
  }

  void SetUp() override {
    if (!TmuxIsInstalled()) GTEST_SKIP() << "tmux is not installed";
    fs::permissions(folder_.path(),
                    fs::perms::owner_all | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec);
  }

  // Starts the program and waits for its menu.
  void Start(TmuxPane& pane) {
    pane.Start("xterm");
    ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();
  }

  // Types a menu choice or an answer.
  static void Answer(TmuxPane& pane, const std::string& text) {
    pane.Line(text);
  }

  // The error report for `error` stands on the screen.
  static bool ShowsReport(const TmuxPane& pane, const std::string& message,
                          int error) {
    return pane.Row(1).starts_with(message) &&
           pane.Row(3).find("was error # " + std::to_string(error)) !=
               std::string::npos;
  }

  TempFolder folder_;
  const std::string ids_ = folder_.PathOf("ids");
};

TEST_F(RealProgram, CopiesNeverWriteThroughLinksPlantedUnderTheirNames) {
  const std::string outside = folder_.PathOf("OUTSIDE.DAT");
  WriteBytes(outside, "NOT A CATALOGUE");
  WriteBytes(folder_.PathOf(kCatalogFile),
             CatalogBytes({MakeRecord("ZED.TXT", 1), MakeRecord("OLD.TXT", 2),
                           MakeRecord("ALPHA.TXT", 3)}));
  WriteBytes(folder_.PathOf(kResortFlagFile), "NEW         ");
  fs::create_hard_link(folder_.PathOf(kCatalogFile),
                       folder_.PathOf(kCompactionFile));
  fs::create_symlink(outside, folder_.PathOf(kSortOutputFile));
  fs::create_directory(folder_.PathOf("drive"));
  WriteBytes(folder_.PathOf("drive/NEW.TXT"), "x");

  TmuxPane pane(folder_.path());
  pane.Setenv("VORPLEX_DRIVE_A", folder_.PathOf("drive"));
  Start(pane);
  // Disk 2 again from drive A:, then the duplicate finder, which sorts.
  Answer(pane, "2");
  ASSERT_TRUE(Eventually([&] { return pane.Shows("DISK NUMBER"); }));
  Answer(pane, "2");
  ASSERT_TRUE(Eventually([&] { return pane.Shows("WHICH DRIVE (A,B)"); }));
  Answer(pane, "A");
  ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();
  Answer(pane, "3");
  ASSERT_TRUE(Eventually([&] { return pane.Shows("DO WANT A HARD COPY"); }));
  Answer(pane, "N");
  ASSERT_TRUE(Eventually([&] { return pane.Shows("HIT ANY KEY"); }));
  pane.Keys("Escape");
  ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();
  Answer(pane, "6");
  ASSERT_TRUE(Eventually([&] { return pane.Ended(); }));

  EXPECT_EQ(ReadText(outside), "NOT A CATALOGUE");
  const std::string catalog = folder_.PathOf(kCatalogFile);
  EXPECT_EQ(fs::symlink_status(catalog).type(), fs::file_type::regular);
  std::error_code no_count;
  EXPECT_EQ(fs::hard_link_count(catalog, no_count), 1u);
  EXPECT_EQ(ReadText(catalog), CatalogBytes({MakeRecord("ALPHA.TXT", 3)}) +
                                   AddedImage("NEW.TXT", 2) +
                                   CatalogBytes({MakeRecord("ZED.TXT", 1)}));
}

struct Refusal {
  const char* name;
  int error;
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
  *out << refusal.name;
}

class ReadOnlyCatalogue : public RealProgram,
                          public ::testing::WithParamInterface<Refusal> {};

// Search works on the catalogue; an update reports the refusal at its
// first write and changes nothing.
TEST_P(ReadOnlyCatalogue, IsSearchedAndRefusesTheFirstWrite) {
  const Refusal& refusal = GetParam();
  const std::string data = folder_.PathOf("data");
  fs::create_directory(data);
  const std::string catalog =
      CatalogBytes({MakeRecord("ONE.TXT", 1), MakeRecord("TWO.TXT", 2)});
  WriteBytes(data + "/" + kCatalogFile, catalog);
  TmuxPane pane(folder_.path());
  if (refusal.error == 75) {
    if (!UnprivilegedUserCanRunProgram())
      GTEST_SKIP() << "an unprivileged user cannot run the program here";
    fs::permissions(data + "/" + kCatalogFile, fs::perms::owner_read |
                                                   fs::perms::group_read |
                                                   fs::perms::others_read);
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec |
                              fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    pane.RunUnder(AsUnprivilegedUser() + " " + InSubfolder("data"));
  } else {
    if (!CanMountReadOnly(folder_.path()))
      GTEST_SKIP() << "no mount namespace here";
    pane.RunUnder(WithReadOnlyMount(data) + " " + InSubfolder("data"));
  }
  Start(pane);
  Answer(pane, "1");
  ASSERT_TRUE(Eventually([&] { return pane.Shows("ENTER NAME TO SEARCH"); }));
  Answer(pane, "TWO");
  ASSERT_TRUE(Eventually([&] { return pane.Shows("HIT ANY KEY"); }));
  EXPECT_TRUE(pane.Row(7).find("TWO.TXT") != std::string::npos)
      << pane.PlainText();
  pane.Keys("Escape");
  ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();
  Answer(pane, "2");
  ASSERT_TRUE(Eventually([&] { return pane.Shows("DISK NUMBER"); }));
  Answer(pane, "1");
  ASSERT_TRUE(Eventually([&] { return pane.Shows("WHICH DRIVE (A,B)"); }));
  Answer(pane, "A");
  ASSERT_TRUE(Eventually([&] {
    return ShowsReport(pane, kReport, refusal.error);
  })) << pane.PlainText();
  pane.Literal("z");
  ASSERT_TRUE(Eventually([&] { return pane.Ended(); }));
  EXPECT_EQ(pane.Status(), "0\n");
  EXPECT_EQ(ReadText(data + "/" + kCatalogFile), catalog);
  EXPECT_FALSE(fs::exists(data + "/" + kCompactionFile));
}

INSTANTIATE_TEST_SUITE_P(Refusals, ReadOnlyCatalogue,
                         ::testing::Values(Refusal{"AccessRefused", 75},
                                           Refusal{"ReadOnlyMount", 70}),
                         [](const auto& param_info) {
                           return std::string(param_info.param.name);
                         });

enum class BadPrinter { kFolder, kEmptyCommand, kUnwritableFile, kReadOnly };

struct PrinterCase {
  const char* name;
  BadPrinter how;
};

void PrintTo(const PrinterCase& printer, std::ostream* out) {
  *out << printer.name;
}

class UnavailablePrinter : public RealProgram,
                           public ::testing::WithParamInterface<PrinterCase> {};

// The manual's first line finds the printer unavailable: the report, then
// the end of the program without a stop line.
TEST_P(UnavailablePrinter, EndsTheProgramAfterTheReport) {
  TmuxPane pane(folder_.path());
  const std::string printer = folder_.PathOf("PRINTER.TXT");
  switch (GetParam().how) {
    case BadPrinter::kFolder:
      pane.Setenv("VORPLEX_PRINTER", folder_.path());
      break;
    case BadPrinter::kEmptyCommand:
      pane.Setenv("VORPLEX_PRINTER", "|");
      break;
    case BadPrinter::kUnwritableFile:
      if (!UnprivilegedUserCanRunProgram())
        GTEST_SKIP() << "an unprivileged user cannot run the program here";
      WriteBytes(printer, "");
      fs::permissions(printer, fs::perms::owner_read | fs::perms::group_read |
                                   fs::perms::others_read);
      pane.Setenv("VORPLEX_PRINTER", printer);
      // The data folder must be the user's own to write.
      fs::create_directory(folder_.PathOf("data"));
      fs::permissions(folder_.PathOf("data"), fs::perms::all);
      pane.RunUnder(AsUnprivilegedUser() + " " + InSubfolder("data"));
      break;
    case BadPrinter::kReadOnly:
      if (!CanMountReadOnly(folder_.path()))
        GTEST_SKIP() << "no mount namespace here";
      fs::create_directory(folder_.PathOf("spool"));
      pane.Setenv("VORPLEX_PRINTER", folder_.PathOf("spool/PRINTER.TXT"));
      pane.RunUnder(WithReadOnlyMount(folder_.PathOf("spool")));
      break;
  }
  Start(pane);
  Answer(pane, "P");
  ASSERT_TRUE(Eventually([&] { return ShowsReport(pane, kUnavailable, 68); }))
      << pane.PlainText();
  pane.Literal("z");
  ASSERT_TRUE(Eventually([&] { return pane.Ended(); }));
  EXPECT_EQ(pane.Status(), "0\n");
  EXPECT_EQ(pane.PlainText().find("STOP"), std::string::npos)
      << pane.PlainText();
}

INSTANTIATE_TEST_SUITE_P(
    Printers, UnavailablePrinter,
    ::testing::Values(PrinterCase{"Folder", BadPrinter::kFolder},
                      PrinterCase{"EmptyCommand", BadPrinter::kEmptyCommand},
                      PrinterCase{"UnwritableFile",
                                  BadPrinter::kUnwritableFile},
                      PrinterCase{"ReadOnlyFileSystem", BadPrinter::kReadOnly}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A catalogue of `pairs` neighbouring records that the duplicate finder
// lists as pairs.
std::string PairsCatalogue(int pairs) {
  std::vector<CatalogRecord> records;
  for (int i = 1; i <= pairs; ++i) {
    std::string name = "F" + std::to_string(1000 + i);
    records.push_back(MakeRecord(name + ".TXT", 1));
    records.push_back(MakeRecord(name + ".DOC", 2));
  }
  return CatalogBytes(records);
}

// A spooler that has ended with a failure, while its input is still held
// open, is reported at the next print statement, not at the end.
TEST_F(RealProgram, SpoolerThatFailedIsReportedAtTheNextPrintStatement) {
  WriteBytes(folder_.PathOf(kCatalogFile), PairsCatalogue(40));
  TmuxPane pane(folder_.path());
  pane.Setenv("VORPLEX_PRINTER",
              "|exec 3<&0; sleep 100000 <&3 >/dev/null 2>&1 & echo $! >> " +
                  Quoted(ids_) + "; echo $$ > " +
                  Quoted(folder_.PathOf("spooler")) + "; exit 3");
  Start(pane);
  Answer(pane, "3");
  ASSERT_TRUE(Eventually([&] { return pane.Shows("DO WANT A HARD COPY"); }));
  Answer(pane, "Y");
  // The first page may already have found the failure.
  ASSERT_TRUE(Eventually([&] {
    return pane.Shows("HIT ANY KEY") || ShowsReport(pane, kReport, 25);
  })) << pane.PlainText();
  auto spooler = [&] {
    std::string id = ReadText(folder_.PathOf("spooler"));
    return id.empty() ? id : id.substr(0, id.size() - 1);
  };
  ASSERT_TRUE(Eventually(
      [&] { return !spooler().empty() && ProcessEnded(spooler()); }));
  // A key ends the page wait, or the report when it came already.
  pane.Literal("z");
  ASSERT_TRUE(Eventually([&] { return pane.Ended(); })) << pane.PlainText();
  EXPECT_TRUE(ShowsReport(pane, kReport, 25)) << pane.PlainText();
  EXPECT_EQ(pane.Status(), "0\n");
}

// A spooler that takes no byte is a printer that is not ready once the
// patience (shortened here) has run out; the program goes on to its end.
TEST_F(RealProgram, SpoolerThatTakesNothingIsNotReady) {
  std::vector<CatalogRecord> records(3000, MakeRecord("FILE.TXT", 1));
  WriteBytes(folder_.PathOf(kCatalogFile), CatalogBytes(records));
  TmuxPane pane(folder_.path());
  pane.Setenv("VORPLEX_PRINTER",
              "|echo $$ >> " + Quoted(ids_) + "; exec sleep 100000");
  pane.Setenv("VORPLEX_PRINTER_TIMEOUT", "1");
  Start(pane);
  Answer(pane, "5");
  ASSERT_TRUE(Eventually([&] { return ShowsReport(pane, kReport, 24); }))
      << pane.PlainText();
  pane.Literal("z");
  ASSERT_TRUE(Eventually([&] { return pane.Ended(); })) << pane.PlainText();
  EXPECT_EQ(pane.Status(), "0\n");
}

// A spooler started while the catalogue is open inherits none of the
// program's files, nor the folder it locks.
TEST_F(RealProgram, ASpoolerInheritsNoFileOfTheProgram) {
  WriteBytes(folder_.PathOf(kCatalogFile), PairsCatalogue(40));
  const TempFolder elsewhere;
  const std::string inherited = elsewhere.PathOf("inherited");
  TmuxPane pane(folder_.path());
  pane.Setenv("VORPLEX_PRINTER",
              "|for fd in /proc/$$/fd/*; do readlink \"$fd\"; done > " +
                  Quoted(inherited) + ".part; mv " + Quoted(inherited) +
                  ".part " + Quoted(inherited) + "; cat > /dev/null");
  Start(pane);
  // The pairs are printed while the catalogue is open.
  Answer(pane, "3");
  ASSERT_TRUE(Eventually([&] { return pane.Shows("DO WANT A HARD COPY"); }));
  Answer(pane, "Y");
  ASSERT_TRUE(Eventually([&] { return FileSize(inherited) > 0; }));
  std::istringstream targets(ReadText(inherited));
  int descriptors = 0;
  for (std::string target; std::getline(targets, target); ++descriptors) {
    EXPECT_FALSE(target.starts_with(fs::canonical(folder_.path()).string()))
        << target;
  }
  EXPECT_GE(descriptors, 3);
}

}  // namespace
}  // namespace vorplex::testing
