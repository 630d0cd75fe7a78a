// Listing a 1.44 MB diskette kept as a plain image, an ImageDisk image and
// a gzip-compressed image: the last two go through the decoding child,
// whose start is part of each listing. The scans of these forms into a
// catalogue are registered with the other scans.
#include "bench_image_forms.h"

#include <benchmark/benchmark.h>

#include <string>

#include "bench_files.h"
#include "platform/drives/drive_map.h"
#include "process_run.h"
#include "support/fixture_files.h"
#include "support/test_program.h"

namespace vorplex::bench {
namespace {

using testing::Fixture;

void ListDrive(benchmark::State& state, const std::string& path) {
  auto drives = MakeHostDriveMap(path, "");
  const size_t expected = 6;  // the files the fixture holds
  for (auto _ : state) {
    if (drives->ListRootFiles('A').size() != expected) {
      state.SkipWithError("wrong listing");
      return;
    }
  }
}

void BM_ListDiskette_Plain(benchmark::State& state) {
  DisketteForms forms;
  ListDrive(state, forms.plain);
}
void BM_ListDiskette_ImageDisk(benchmark::State& state) {
  ListDrive(state, Fixture("fat12_1440k.imd"));
}
void BM_ListDiskette_Gzip(benchmark::State& state) {
  ListDrive(state, Fixture("fat12_1440k.img.gz"));
}

BENCHMARK(BM_ListDiskette_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListDiskette_ImageDisk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListDiskette_Gzip)->Unit(benchmark::kMillisecond);

}  // namespace

DisketteForms::DisketteForms()
    : plain(folder.PathOf("hd.img")),
      image_disk(Fixture("fat12_1440k.imd")),
      gzip(Fixture("fat12_1440k.img.gz")),
      names({"ALONGF~1.TXT", "ARCHIVE.TXT", "LAST.DAT", "PLAIN.TXT", "README",
             "READONLY.TXT"}) {
  WriteWhole(plain, RunProcess({"gzip", "-dc", gzip}));
}

}  // namespace vorplex::bench
