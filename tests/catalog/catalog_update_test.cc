// A run of many diskettes written in one step gives the catalogue, the
// add-log and the flag the bytes of the same diskettes added one by one,
// each purged and scanned by the menu function's rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "catalog/disk_records.h"
#include "support/fault_injection_host_files.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

constexpr UpdateSlots kSlots{.catalog = 3, .copy = 4, .log = 2, .flag = 6};
constexpr char kSetFlag[] = "NEW         ";

struct Diskette {
  int16_t disk;
  std::vector<std::string> names;
};

struct Folder {
  std::string catalog;
  std::string log;
  std::string flag;  // "-" for no flag file
};

int16_t DiskOf(const std::string& catalog, size_t record) {
  const auto* at = reinterpret_cast<const uint8_t*>(catalog.data()) +
                   record * kCatalogRecordLength;
  return GetInt16(at + 12);
}

// The diskettes added one at a time: the purge drops the disk's records
// and those marked deleted when the catalogue holds the disk, the scan
// pads a partial record and appends, logging each record number, and sets
// the flag.
Folder OneByOne(Folder folder, const std::vector<Diskette>& diskettes) {
  for (const Diskette& diskette : diskettes) {
    std::string& catalog = folder.catalog;
    const size_t whole = catalog.size() / kCatalogRecordLength;
    bool holds = false;
    for (size_t i = 0; i < whole; ++i) {
      holds = holds || DiskOf(catalog, i) == diskette.disk;
    }
    if (holds) {
      std::string kept;
      for (size_t i = 0; i < whole; ++i) {
        const std::string record =
            catalog.substr(i * kCatalogRecordLength, kCatalogRecordLength);
        if (DiskOf(catalog, i) != diskette.disk &&
            !record.starts_with("XXXXXXXX")) {
          kept += record;
        }
      }
      catalog = kept;
    }
    for (const std::string& name : diskette.names) {
      catalog.resize((catalog.size() + kCatalogRecordLength - 1) /
                         kCatalogRecordLength * kCatalogRecordLength,
                     '\0');
      const auto position =
          static_cast<uint16_t>(catalog.size() / kCatalogRecordLength + 1);
      catalog += CatalogBytes({MakeRecord(name, diskette.disk)});
      folder.log.resize((folder.log.size() + 4) / 5 * 5, '\0');
      const auto disk = static_cast<uint16_t>(diskette.disk);
      folder.log += {
          'A', static_cast<char>(disk & 0xFF), static_cast<char>(disk >> 8),
          static_cast<char>(position & 0xFF), static_cast<char>(position >> 8)};
    }
    if (!folder.flag.starts_with("NEW")) folder.flag = kSetFlag;
  }
  return folder;
}

void Put(TestProgram& test, const Folder& folder) {
  test.WriteFile(kCatalogFile, folder.catalog);
  if (!folder.log.empty()) test.WriteFile(kAddLogFile, folder.log);
  if (folder.flag != "-") test.WriteFile(kResortFlagFile, folder.flag);
}

Folder Taken(const TestProgram& test) {
  return {
      test.ReadFile(kCatalogFile), test.ReadFile(kAddLogFile),
      test.FileExists(kResortFlagFile) ? test.ReadFile(kResortFlagFile) : "-"};
}

// The diskettes taken into one run and written at its end.
void RunOnce(Session& program, const std::vector<Diskette>& diskettes) {
  CatalogUpdate update(program.files(), kSlots);
  update.Prepare();
  for (const Diskette& diskette : diskettes) {
    update.Replace(diskette.disk);
    update.Add(diskette.disk, diskette.names);
  }
  update.Finish([](const CatalogRecord&) {});
}

std::string Name(std::mt19937& random) {
  static const char* const kNames[] = {"XXXXXXXX.DAT", "XXXXXXXXZ", "A.TXT",
                                       "GAME.EXE",     "README",    "XXXX.COM"};
  return random() % 3 == 0 ? kNames[random() % 6]
                           : "F" + std::to_string(random() % 1000) + ".DAT";
}

TEST(CatalogUpdate, ARunWritesWhatTheDisketteAddedOneByOneWrite) {
  std::mt19937 random(20261231);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    Folder before;
    std::vector<CatalogRecord> records;
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) {
      records.push_back(MakeRecord(
          Name(random), static_cast<int16_t>(random() % 6 + 1), "kept", "1.0"));
    }
    before.catalog = CatalogBytes(records);
    if (random() % 4 == 0)
      before.catalog += std::string(random() % 58 + 1, 'P');
    const std::string logs[] = {"", std::string("A\1\0\1\0", 5), "A\1"};
    before.log = logs[random() % 3];
    const char* const kFlags[] = {"-", "", "OLD", kSetFlag};
    before.flag = kFlags[random() % 4];

    std::vector<Diskette> diskettes(random() % 5 + 1);
    for (Diskette& diskette : diskettes) {
      diskette.disk = static_cast<int16_t>(random() % 8 + 1);
      diskette.names.resize(random() % 4);
      for (std::string& name : diskette.names) name = Name(random);
    }

    TestProgram test;
    Put(test, before);
    ASSERT_EQ(
        test.Run([&](Session& program) { RunOnce(program, diskettes); }).kind,
        RunResult::kReturned);
    const Folder expected = OneByOne(before, diskettes);
    const Folder after = Taken(test);
    EXPECT_EQ(after.catalog, expected.catalog);
    EXPECT_EQ(after.log, expected.log);
    EXPECT_EQ(after.flag, expected.flag);
    EXPECT_FALSE(test.FileExists(kCompactionFile));
  }
}

// However many diskettes the run takes, the catalogue is copied, synced and
// renamed once.
TEST(CatalogUpdate, ARunReplacesTheCatalogueOnce) {
  FaultInjectionHostFiles* layer = nullptr;
  TestProgram test(InjectFaults(layer));
  std::vector<CatalogRecord> records;
  for (int i = 0; i < 3000; ++i) {
    records.push_back(
        MakeRecord("F" + std::to_string(i), static_cast<int16_t>(i % 30 + 1)));
  }
  test.WriteCatalog(records);
  std::vector<Diskette> diskettes;
  for (int16_t disk = 1; disk <= 40; ++disk) {
    diskettes.push_back({disk, {"ONE.TXT", "TWO.TXT", "THREE.TXT"}});
  }
  ASSERT_EQ(
      test.Run([&](Session& program) { RunOnce(program, diskettes); }).kind,
      RunResult::kReturned);
  EXPECT_EQ(layer->calls(HostCall::kRename), 1);
  EXPECT_EQ(layer->calls(HostCall::kCreate), 2);  // the copy and the flag
  EXPECT_EQ(test.ReadCatalog().size(), 120u);
}

}  // namespace
}  // namespace vorplex::testing
