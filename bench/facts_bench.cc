/*
 * Builds two catalogue folders with a facts database in each and times the program's commands on
 * them as child processes. OneRecordADisk or GenerateCatalog gives the catalogue bytes;
 * FactsFolder writes them and hands them to PutFacts, which derives the facts from the same
 * records, so that the two agree. Both folders are function-local statics: the first benchmark
 * that asks for one makes it, outside its timed loop, and later ones and repetitions reuse it.
 * Timed runs write to /dev/null; a further untimed run is captured and its lines counted, and a
 * wrong count marks the benchmark as failed.
 */
#include "facts_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_files.h"
#include "catalog/records.h"
#include "catalog_generator.h"
#include "facts/facts_store.h"
#include "facts/records_fingerprint.h"
#include "platform/drives/sha256.h"
#include "process_run.h"
#include "support/test_program.h"

namespace vorplex::bench {
namespace {

// The largest disk number an int16_t can hold. Like kRecords it is also spelled out in the
// benchmark names registered below, which have to change with it.
constexpr int64_t kDisks = 32767;
constexpr int64_t kRecords = 1000000;

// Wall time by a clock that is never set back; this process's CPU time would leave out what the
// child processes do.
double SecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

// Takes off blanks at the end only; a field of nothing but blanks gives an empty string.
std::string Trimmed(std::string_view field) {
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return std::string(field);
}

// The facts a scan with contents leaves for the records of `catalogue`:
// each disk a FAT12 diskette image, each file with a size, a date and the
// SHA-256 of its name (so that a file kept on two disks is a twin).
void PutFacts(const std::string& folder, const std::string& catalogue) {
  // Both maps get their entries from the same records, so names[disk] below holds one name for
  // each file in that disk's facts.
  std::map<int16_t, DiskFacts> disks;
  std::map<int16_t, std::vector<std::string>> names;
  // A tail shorter than one record is left out.
  for (size_t at = 0; at + kCatalogRecordLength <= catalogue.size();
       at += kCatalogRecordLength) {
    const auto* image = reinterpret_cast<const uint8_t*>(catalogue.data() + at);
    const std::span<const uint8_t> record(image, kCatalogRecordLength);
    const int16_t disk = CatalogRecord::DiskNumberOf(record);
    const std::string name = Trimmed(CatalogRecord::FileNameOf(record));
    DiskFacts& facts = disks[disk];
    // An empty file list marks the first record of a disk, so the disk's own facts are filled in
    // once, wherever its records stand in the catalogue. The push_back at the end of the loop
    // makes this test false from then on.
    if (facts.files.empty()) {
      facts.form = "raw";
      facts.source =
          "/home/collector/diskettes/disk-" + std::to_string(disk) + ".img";
      facts.contents_read = true;
      facts.image_size = 1474560;
      VolumeFacts volume;
      volume.label = "DISK " + std::to_string(disk);
      // The product wraps modulo 2^32, and as the multiplier is odd, different disks keep
      // different serials: disk 1 gives 2654435761, disk 2 gives 5308871522 - 4294967296 =
      // 1013904226.
      volume.serial = static_cast<uint32_t>(disk) * 2654435761u;
      volume.oem_name = "MSDOS5.0";
      volume.media_byte = 0xF0;
      volume.fat_type = "FAT12";
      volume.bytes_per_sector = 512;
      volume.sectors_per_cluster = 1;
      volume.sectors_per_track = 18;
      volume.heads = 2;
      // 2,880 sectors of 512 bytes make the 1,474,560 bytes of image_size, and at 18 sectors and 2
      // heads they make 80 tracks, so these figures have to change together.
      volume.total_sectors = 2880;
      volume.free_bytes = 100000;
      facts.volume = volume;
    }
    FileFacts file;
    file.name = name;
    file.size = name.size() * 1000 + static_cast<uint64_t>(disk);
    // FAT packing: years since 1980 from bit 9, the month from bit 5, the day below, here 6144 +
    // 96 + 15 = 6255.
    file.dos_date = static_cast<uint16_t>((12 << 9) | (3 << 5) | 15);
    // Hours from bit 11 and minutes from bit 5, so 14:30; the two-second steps in the low five
    // bits stay 0.
    file.dos_time = static_cast<uint16_t>((14 << 11) | (30 << 5));
    file.attributes = kAttributeArchive;
    file.content.state = FileContent::State::kRead;
    Sha256 hash;
    hash.Update(
        std::span(reinterpret_cast<const uint8_t*>(name.data()), name.size()));
    file.content.sha256 = hash.Finish();
    file.size = name.size() * 1000;  // twins share their size too
    facts.files.push_back(std::move(file));
    names[disk].push_back(name);
  }
  // Every disk goes in before the single Commit, and the store goes out of scope on return, before
  // a timed command opens the database.
  auto store = FactsStore::Open(folder, FactsStore::Mode::kWrite);
  for (auto& [disk, facts] : disks) {
    // The facts are moved out of the map, so an entry must not be read after this call.
    store->PutDisk(disk, std::move(facts), FingerprintOfNames(names[disk]),
                   1767225600);
  }
  store->Commit();
}

// A catalogue of one record on each of 32,767 disks.
std::string OneRecordADisk() {
  std::string catalogue;
  for (int64_t disk = 1; disk <= kDisks; ++disk) {
    // The remainder keeps the number to four digits and the name to 12 characters: disk 12345
    // gives FILE2345.DAT, a name it shares with disks 2345 and 22345.
    CatalogRecord record =
        testing::MakeRecord("FILE" + std::to_string(disk % 10000) + ".DAT",
                            static_cast<int16_t>(disk));
    const CatalogImage image = record.Encode();
    catalogue.append(reinterpret_cast<const char*>(image.data()), image.size());
  }
  return catalogue;
}

// A folder with a catalogue and its facts, made once for the run.
struct FactsFolder {
  explicit FactsFolder(const std::string& catalogue) {
    WriteWhole(folder.PathOf(kCatalogFile), catalogue);
    PutFacts(folder.path(), catalogue);
  }
  // Initialised before the constructor's body runs, which already needs its path.
  testing::TempFolder folder;
};

const testing::TempFolder& DisksFolder() {
  static const FactsFolder made(OneRecordADisk());
  return made.folder;
}

const testing::TempFolder& RecordsFolder() {
  static const FactsFolder made(GenerateCatalog(kRecords));
  return made.folder;
}

// One run of the command and of sqlite3 printing the same rows as CSV,
// both to /dev/null; the counters hold both and their ratio.
void BesideSqlite(benchmark::State& state, const testing::TempFolder& folder,
                  const std::vector<std::string>& command,
                  const std::string& query, int64_t lines) {
  double command_seconds = 0;
  double reference_seconds = 0;
  for (auto _ : state) {
    command_seconds =
        SecondsOf([&] { RunProcessInto(command, "/dev/null", folder.path()); });
    reference_seconds = SecondsOf([&] {
      RunProcessInto({"sqlite3", "-csv", folder.PathOf(kFactsFile), query},
                     "/dev/null");
    });
    // Only the command's time becomes the benchmark's time; that of sqlite3 shows in the counters
    // alone.
    state.SetIterationTime(command_seconds);
  }
  const std::string printed = RunProcess(command, 0, folder.path());
  // One line more than the rows, for the CSV header: 32,768 lines for 32,767 disks.
  if (std::count(printed.begin(), printed.end(), '\n') != lines + 1) {
    state.SkipWithError("the command printed other lines");
  }
  state.counters["vorplex_s"] = command_seconds;
  state.counters["reference_s"] = reference_seconds;
  // Below 1, the command was the faster of the two.
  state.counters["ratio"] = command_seconds / reference_seconds;
}

void BM_Disks(benchmark::State& state) {
  BesideSqlite(state, DisksFolder(), {VORPLEX_BINARY, "disks", "--format=csv"},
               "SELECT number, label, form, source, "
               "datetime(scanned_at, 'unixepoch', 'localtime') FROM disks",
               kDisks);
}

void BM_ListLong(benchmark::State& state) {
  const testing::TempFolder& folder = RecordsFolder();
  BesideSqlite(state, folder,
               {VORPLEX_BINARY, "list", "--long", "--format=csv"},
               "SELECT * FROM file_list", kRecords);
  // Every record has its facts: each line ends with a SHA-256.
  const std::string printed =
      RunProcess({VORPLEX_BINARY, "list", "--long"}, 0, folder.path());
  size_t known = 0;
  for (size_t end = printed.find('\n'); end != std::string::npos;
       end = printed.find('\n', end + 1)) {
    // A SHA-256 is 64 hex digits, which fill end - 64 to end - 1, so the tab before them stands at
    // end - 65. The first test keeps that subtraction from wrapping near the start of the output.
    known += end >= 65 && printed[end - 65] == '\t';
  }
  if (known != static_cast<size_t>(kRecords)) {
    const std::string what =
        "facts of " + std::to_string(known) + " records shown";
    state.SkipWithError(what.c_str());
  }
}

// The lines duplicates --content prints for the facts PutFacts writes: the
// files whose name is kept on more than one disk.
int64_t ExpectedTwinLines(const std::string& catalogue) {
  // Keyed by the same trimmed name that PutFacts hashes, then by disk, with the number of records
  // as the value.
  std::map<std::string, std::map<int16_t, int64_t>> disks_of;
  for (size_t at = 0; at + kCatalogRecordLength <= catalogue.size();
       at += kCatalogRecordLength) {
    const std::span<const uint8_t> record(
        reinterpret_cast<const uint8_t*>(catalogue.data() + at),
        kCatalogRecordLength);
    ++disks_of[Trimmed(CatalogRecord::FileNameOf(record))]
              [CatalogRecord::DiskNumberOf(record)];
  }
  int64_t lines = 0;
  for (const auto& [name, disks] : disks_of) {
    // Disks are counted here, not records: a name held twice by one disk alone adds nothing, while
    // twice on disk 1 and once on disk 2 adds 3 lines.
    if (disks.size() < 2) continue;
    for (const auto& [disk, count] : disks) lines += count;
  }
  return lines;
}

// Absolute time; the twins are counted and the database's size is kept
// beside the catalogue's.
void BM_DuplicatesContent(benchmark::State& state) {
  const testing::TempFolder& folder = RecordsFolder();
  const std::vector<std::string> command = {VORPLEX_BINARY, "duplicates",
                                            "--content"};
  for (auto _ : state) RunProcessInto(command, "/dev/null", folder.path());
  const std::string printed = RunProcess(command, 0, folder.path());
  // Each newline counts as one twin; no header line is allowed for, unlike in BesideSqlite.
  const int64_t lines = std::count(printed.begin(), printed.end(), '\n');
  state.counters["twins"] = static_cast<double>(lines);
  const int64_t expected =
      ExpectedTwinLines(ReadWhole(folder.PathOf(kCatalogFile)));
  if (lines != expected) {
    const std::string what = "printed " + std::to_string(lines) +
                             " twins, expected " + std::to_string(expected);
    state.SkipWithError(what.c_str());
  }
  state.counters["db_x_catalog"] =
      static_cast<double>(
          std::filesystem::file_size(folder.PathOf(kFactsFile))) /
      static_cast<double>(
          std::filesystem::file_size(folder.PathOf(kCatalogFile)));
}

}  // namespace

void RegisterFactsBenchmarks() {
  struct Case {
    const char* name;
    void (*function)(benchmark::State&);
  };
  // UseManualTime takes the seconds BesideSqlite passes to SetIterationTime; without that call
  // these benchmarks would have no time to report.
  for (const Case& c : {Case{"CommandDisks/32767", BM_Disks},
                        Case{"CommandListLong/1000000", BM_ListLong}}) {
    benchmark::RegisterBenchmark(c.name, c.function)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(3);
  }
  // Real time, because the work is done in a child process and hardly shows in this process's own
  // CPU time.
  benchmark::RegisterBenchmark("CommandDuplicatesContent/1000000",
                               BM_DuplicatesContent)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(3);
}

}  // namespace vorplex::bench
