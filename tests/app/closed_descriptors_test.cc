// The real program started with standard input, output or error closed: no
// data file may take their place, so every file of the folder ends as it
// ends when all three are open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "facts/facts_store.h"
#include "support/fixture_files.h"
#include "support/param_name.h"
#include "support/test_program.h"
#include "support/tmux_pane.h"

namespace vorplex::testing {
namespace {

namespace fs = std::filesystem;

// The facts of the folder's database, without the times of the scans.
std::string FactsText(const TempFolder& folder) {
  auto store = FactsStore::Open(folder.path(), FactsStore::Mode::kRead);
  std::string text;
  for (const StoredDisk& disk : store->Disks()) {
    text += std::to_string(disk.number) + " " + disk.facts.source + " " +
            disk.fingerprint + "\n";
  }
  store->ForEachFile([&](const StoredFile& file) {
    text += std::to_string(file.disk) + " " + file.file.name + " " +
            std::to_string(file.file.size) + "\n";
  });
  return text;
}

// Every file of the folder by name, with its bytes; the facts' database
// with its facts, as it holds the time of each scan.
std::map<std::string, std::string> FolderFiles(const TempFolder& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    files[name] = name == kFactsFile ? FactsText(folder)
                                     : ReadText(entry.path().string());
  }
  return files;
}

// A catalogue of a few disks with a sort pending, so that `duplicates`
// sorts and replaces it.
void PutCatalogue(const TempFolder& folder) {
  std::vector<CatalogRecord> records;
  for (int disk = 1; disk <= 4; ++disk) {
    records.push_back(MakeRecord("FILE" + std::to_string(disk) + ".TXT",
                                 static_cast<int16_t>(disk),
                                 "words " + std::to_string(disk)));
    records.push_back(MakeRecord("SAME.DOC", static_cast<int16_t>(disk)));
  }
  std::ofstream(folder.PathOf("VORPLEX.DBF"), std::ios::binary)
      << CatalogBytes(records);
  std::ofstream(folder.PathOf("NEWFILE.NTX"), std::ios::binary)
      << "NEW         ";
}

// The shell's redirections that close the descriptors of `mask` (bit n for
// descriptor n).
std::string Closing(int mask) {
  std::string redirections;
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if ((mask & (1 << descriptor)) != 0) {
      redirections += " " + std::to_string(descriptor) + ">&-";
    }
  }
  return redirections;
}

// Runs the program with `arguments` in `folder`, the descriptors of `mask`
// closed and the others on /dev/null; returns the exit status.
int RunClosed(const TempFolder& folder, const std::string& arguments,
              int mask) {
  return std::stoi(Output("cd " + Quoted(folder.path()) + " && " +
                          Quoted(VORPLEX_BINARY) + " " + arguments +
                          " </dev/null >/dev/null 2>/dev/null" + Closing(mask) +
                          "; echo $?"));
}

class ClosedDescriptors
    : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(ClosedDescriptors, LeaveTheFolderAsWithAllThreeOpen) {
  const auto [command, mask] = GetParam();
  const std::string arguments =
      std::string(command) + (std::string(command) == "add --disk 2"
                                  ? " " + Quoted(Fixture("fat12.img"))
                                  : "");
  TempFolder open;
  PutCatalogue(open);
  const int open_status = RunClosed(open, arguments, 0);
  TempFolder closed;
  PutCatalogue(closed);
  EXPECT_EQ(RunClosed(closed, arguments, mask), open_status);
  EXPECT_EQ(FolderFiles(closed), FolderFiles(open));
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommand, ClosedDescriptors,
    ::testing::Combine(::testing::Values("list", "list --format=csv", "find A",
                                         "duplicates", "add --disk 2",
                                         "--version"),
                       ::testing::Range(1, 8)),
    [](const auto& param_info) {
      return ParamName(std::get<0>(param_info.param)) + "_closed" +
             std::to_string(std::get<1>(param_info.param));
    });

// The menu in a real terminal with its standard error closed works and
// ends as usual; with its input or output closed it is no terminal's, and
// ends at once. The catalogue stays as it was either way.
TEST(ClosedDescriptors, TheMenuLeavesTheCatalogueAsItWas) {
  if (!TmuxIsInstalled()) GTEST_SKIP() << "tmux is not installed";
  for (int mask = 1; mask < 8; ++mask) {
    SCOPED_TRACE(mask);
    TempFolder folder;
    PutCatalogue(folder);
    const std::map<std::string, std::string> before = FolderFiles(folder);
    {
      TmuxPane pane(folder.path());
      pane.RunUnder("sh -c 'exec \"$@\"" + Closing(mask) + "' sh");
      pane.Start("xterm");
      if ((mask & 3) == 0) {
        ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); }))
            << pane.PlainText();
        pane.Literal("6");
        pane.Keys("Enter");
      }
      ASSERT_TRUE(Eventually([&] { return pane.Ended(); })) << pane.PlainText();
    }
    std::map<std::string, std::string> after = FolderFiles(folder);
    for (const char* name : {"pid", "run.sh", "status", "stty.txt"})
      after.erase(name);
    EXPECT_EQ(after, before);
  }
}

}  // namespace
}  // namespace vorplex::testing
