#include "command_line_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_files.h"
#include "catalog/records.h"
#include "catalog_generator.h"
#include "facts/facts_store.h"
#include "process_run.h"
#include "support/test_program.h"

namespace vorplex::bench {
namespace {

constexpr int kImages = 300;
constexpr int kImageFiles = 224;
constexpr int64_t kAddCatalogue = 32767;
// The image forms: 120 copies of a 1.44 MB diskette of six files.
constexpr int kFormImages = 120;
constexpr int kFormFiles = 6;
constexpr int64_t kLargeCatalogue = 1000000;
constexpr char kRareText[] = "Z9Q";

std::string Quote(const std::string& text) { return "'" + text + "'"; }

double SecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

// One run of the command and of its reference, each timed; the iteration
// time is the command's, the counters hold both and the ratio.
void TimeBeside(benchmark::State& state, const std::function<void()>& prepare,
                const std::function<void()>& command,
                const std::function<void()>& reference) {
  double command_seconds = 0;
  double reference_seconds = 0;
  for (auto _ : state) {
    prepare();
    command_seconds = SecondsOf(command);
    reference_seconds = SecondsOf(reference);
    state.SetIterationTime(command_seconds);
  }
  state.counters["vorplex_s"] = command_seconds;
  state.counters["reference_s"] = reference_seconds;
  state.counters["ratio"] = command_seconds / reference_seconds;
}

// The records of disks `first` to `last` in the catalogue `bytes`.
int64_t RecordsOfDisks(const std::string& bytes, int16_t first, int16_t last) {
  int64_t count = 0;
  for (size_t at = 0; at + kCatalogRecordLength <= bytes.size();
       at += kCatalogRecordLength) {
    const int16_t disk =
        GetInt16(reinterpret_cast<const uint8_t*>(bytes.data()) + at + 12);
    if (disk >= first && disk <= last) ++count;
  }
  return count;
}

// Whether `out`, what vorplex add printed, has one line for each of
// `images` diskettes with all its `files` files added.
bool AddedEvery(const std::string& out, int images, int files) {
  const std::string added = "\t" + std::to_string(files) + " added";
  int lines = 0;
  for (size_t at = out.find(added); at != std::string::npos;
       at = out.find(added, at + 1)) {
    ++lines;
  }
  return lines == images;
}

// vorplex add of 300 images of a full root directory into the generated
// catalogue, beside mdir over the same images: with `options` ("--disk 1")
// the images re-scan disks 1 to 300, which the catalogue holds; without,
// they get new numbers after the largest. The facts of each image, every
// file read and hashed, are written as well.
void AddBesideMdir(benchmark::State& state,
                   const std::vector<std::string>& options) {
  const std::string image =
      std::string(VORPLEX_FIXTURE_DIR) + "/fat12_full_root.img";
  if (!HaveCommand("mdir")) {
    state.SkipWithError("mdir (mtools) is not installed");
    return;
  }
  testing::TempFolder folder;
  std::filesystem::create_directories(folder.PathOf("images"));
  std::vector<std::string> add = {VORPLEX_BINARY, "add"};
  add.insert(add.end(), options.begin(), options.end());
  for (int n = 1; n <= kImages; ++n) {
    const std::string path =
        folder.PathOf("images/games-" + std::to_string(n) + ".img");
    std::filesystem::copy_file(image, path);
    add.push_back(path);
  }
  const std::string catalogue = GenerateCatalog(kAddCatalogue);
  const int64_t replaced =
      options.empty() ? 0 : RecordsOfDisks(catalogue, 1, kImages);
  TimeBeside(
      state, [&] { WriteWhole(folder.PathOf(kCatalogFile), catalogue); },
      [&] {
        if (!AddedEvery(RunProcess(add, 0, folder.path()), kImages,
                        kImageFiles)) {
          state.SkipWithError("add gave other lines");
        }
      },
      [&] {
        RunCommand("cd " + Quote(folder.PathOf("images")) +
                   " && for f in *.img; do MTOOLS_SKIP_CHECK=1 mdir -i \"$f\" "
                   ":: || exit 1; done >/dev/null");
      });
  const uint64_t expected =
      (kAddCatalogue - replaced + kImages * kImageFiles) * kCatalogRecordLength;
  if (std::filesystem::file_size(folder.PathOf(kCatalogFile)) != expected) {
    state.SkipWithError("the catalogue has another size");
  }
  // The facts of every image, each file read and hashed, came with it.
  auto facts = FactsStore::Open(folder.path(), FactsStore::Mode::kRead);
  int64_t hashed = 0;
  facts->ForEachFile([&](const StoredFile& file) {
    if (file.file.content.state == FileContent::State::kRead) ++hashed;
  });
  if (facts->Disks().size() != kImages || hashed != kImages * kImageFiles) {
    state.SkipWithError("the facts of the images are not all there");
  }
  state.counters["replaced"] = static_cast<double>(replaced);
}

void BM_AddBesideMdir(benchmark::State& state) { AddBesideMdir(state, {}); }

void BM_RescanBesideMdir(benchmark::State& state) {
  AddBesideMdir(state, {"--disk", "1"});
}

enum class AddRuns { kOneForAll, kOneEach };

// vorplex add of 120 images of one 1.44 MB diskette in the form of
// `fixture` (ImageDisk, gzip), each decoded by a child of the decoders'
// helper, into the generated catalogue as new disk numbers, beside vorplex
// add of the same 120 diskettes as plain images: one run over all the
// paths, or one run for each image.
void AddFormBesidePlain(benchmark::State& state, const std::string& fixture,
                        AddRuns runs) {
  const std::string fixtures = VORPLEX_FIXTURE_DIR;
  testing::TempFolder folder;
  std::filesystem::create_directories(folder.PathOf("forms"));
  std::filesystem::create_directories(folder.PathOf("plain"));
  const std::string plain_image = folder.PathOf("plain.img");
  WriteWhole(plain_image,
             RunProcess({"gzip", "-dc", fixtures + "/fat12_1440k.img.gz"}));
  const std::string extension = fixture.substr(fixture.find('.'));
  std::vector<std::string> add_forms = {VORPLEX_BINARY, "add"};
  std::vector<std::string> add_plain = {VORPLEX_BINARY, "add"};
  for (int n = 1; n <= kFormImages; ++n) {
    const std::string name = "disk-" + std::to_string(n);
    add_forms.push_back(folder.PathOf("forms/" + name + extension));
    std::filesystem::copy_file(fixtures + "/" + fixture, add_forms.back());
    add_plain.push_back(folder.PathOf("plain/" + name + ".img"));
    std::filesystem::copy_file(plain_image, add_plain.back());
  }
  const std::string catalogue = GenerateCatalog(kAddCatalogue);
  const auto run = [&](const std::vector<std::string>& add) {
    std::string out;
    if (runs == AddRuns::kOneForAll) {
      out = RunProcess(add, 0, folder.path());
    } else {
      for (size_t at = 2; at < add.size(); ++at) {
        out += RunProcess({add[0], add[1], add[at]}, 0, folder.path());
      }
    }
    if (!AddedEvery(out, kFormImages, kFormFiles)) {
      state.SkipWithError("add gave other lines");
    }
  };
  TimeBeside(
      state, [&] { WriteWhole(folder.PathOf(kCatalogFile), catalogue); },
      [&] { run(add_forms); }, [&] { run(add_plain); });
  // Both runs added every diskette under a new number.
  const uint64_t expected =
      (kAddCatalogue + 2 * kFormImages * kFormFiles) * kCatalogRecordLength;
  if (std::filesystem::file_size(folder.PathOf(kCatalogFile)) != expected) {
    state.SkipWithError("the catalogue has another size");
  }
}

void BM_AddImageDiskBesidePlain(benchmark::State& state) {
  AddFormBesidePlain(state, "fat12_1440k.imd", AddRuns::kOneEach);
}

void BM_AddGzipBesidePlain(benchmark::State& state) {
  AddFormBesidePlain(state, "fat12_1440k.img.gz", AddRuns::kOneEach);
}

void BM_AddImageDiskInOneRun(benchmark::State& state) {
  AddFormBesidePlain(state, "fat12_1440k.imd", AddRuns::kOneForAll);
}

void BM_AddGzipInOneRun(benchmark::State& state) {
  AddFormBesidePlain(state, "fat12_1440k.img.gz", AddRuns::kOneForAll);
}

// A folder with the large catalogue, made once and removed at the end of
// the run.
struct LargeCatalogue {
  LargeCatalogue() {
    WriteWhole(folder.PathOf(kCatalogFile), GenerateCatalog(kLargeCatalogue));
  }
  testing::TempFolder folder;
};

const testing::TempFolder& LargeCatalogueFolder() {
  static const LargeCatalogue catalogue;
  return catalogue.folder;
}

void BM_FindBesideGrep(benchmark::State& state) {
  const testing::TempFolder& folder = LargeCatalogueFolder();
  std::string found, counted;
  TimeBeside(
      state, [] {},
      [&] {
        found =
            RunProcess({VORPLEX_BINARY, "find", kRareText}, 1, folder.path());
      },
      [&] {
        counted = RunProcess(
            {"grep", "-c", "-a", "-F", kRareText, folder.PathOf(kCatalogFile)},
            1);
      });
  state.counters["matches"] =
      static_cast<double>(std::count(found.begin(), found.end(), '\n'));
}

// Both outputs go to `target`: /dev/null, or a file of the folder that
// each run writes anew.
void ListCsvBesideCat(benchmark::State& state, const std::string& target) {
  const testing::TempFolder& folder = LargeCatalogueFolder();
  TimeBeside(
      state, [] {},
      [&] {
        RunProcessInto({VORPLEX_BINARY, "list", "--format=csv"}, target,
                       folder.path());
      },
      [&] {
        RunProcessInto({"cat", folder.PathOf(kCatalogFile)}, target);
      });
}

void BM_ListCsvBesideCat(benchmark::State& state) {
  ListCsvBesideCat(state, "/dev/null");
}

void BM_ListCsvToFileBesideCat(benchmark::State& state) {
  ListCsvBesideCat(state, LargeCatalogueFolder().PathOf("listed.out"));
}

}  // namespace

void RegisterCommandLineBenchmarks() {
  struct Case {
    const char* name;
    void (*function)(benchmark::State&);
  };
  for (const Case& c :
       {Case{"CommandAdd300Images/32767", BM_AddBesideMdir},
        Case{"CommandRescan300Images/32767", BM_RescanBesideMdir},
        Case{"CommandAdd120ImageDisk/32767", BM_AddImageDiskBesidePlain},
        Case{"CommandAdd120Gzip/32767", BM_AddGzipBesidePlain},
        Case{"CommandAdd120ImageDiskInOneRun/32767", BM_AddImageDiskInOneRun},
        Case{"CommandAdd120GzipInOneRun/32767", BM_AddGzipInOneRun},
        Case{"CommandFind/1000000", BM_FindBesideGrep},
        Case{"CommandListCsv/1000000", BM_ListCsvBesideCat},
        Case{"CommandListCsvToFile/1000000", BM_ListCsvToFileBesideCat}}) {
    benchmark::RegisterBenchmark(c.name, c.function)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(3);
  }
}

}  // namespace vorplex::bench
