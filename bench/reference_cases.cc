// The references: tools run as processes (cat, grep, GNU sort), each also
// with an empty input to show its process start alone, and the in-process
// sorts that are the practical limit of a sort of the catalogue.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_cases.h"
#include "bench_files.h"
#include "catalog/records.h"
#include "process_run.h"

namespace vorplex::bench {
namespace {

constexpr size_t kLength = kCatalogRecordLength;

// A write may take fewer bytes than asked, so the loop goes on from `put`. A failed open or write
// is not reported here: the callers' comparison of the file with the expected bytes shows it.
void WriteOut(const std::string& path, const char* bytes, size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  size_t put = 0;
  while (fd >= 0 && put < size) {
    ssize_t wrote = ::write(fd, bytes + put, size - put);
    if (wrote <= 0) break;
    put += static_cast<size_t>(wrote);
  }
  if (fd >= 0) ::close(fd);
}

void CatInto(benchmark::State& state, const Workload& workload,
             const std::string& out) {
  const std::string in = workload.PathOf(kCatalogFile);
  for (auto _ : state) {
    // A new file each time, as the listing writes one.
    state.PauseTiming();
    // Run as root, unlinking /dev/null would remove the device node itself.
    if (out != "/dev/null") ::unlink(out.c_str());
    SettleWrites();
    state.ResumeTiming();
    RunProcessInto({"cat", in}, out);
  }
  // Looks at the file of the last iteration, and at its size only; /dev/null keeps nothing to
  // measure.
  if (out != "/dev/null") {
    Check(std::filesystem::file_size(out) == workload.catalog.size(), state,
          "cat wrote a different size");
  }
}

// Read, std::sort of whole record images, write.
void StdSort(benchmark::State& state, const Workload& workload) {
  using Image = std::array<uint8_t, kLength>;
  const std::string in = workload.PathOf(kCatalogFile);
  const std::string out = workload.PathOf("stdsort.out");
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink(out.c_str());
    SettleWrites();
    state.ResumeTiming();
    std::string bytes = ReadWhole(in);
    std::vector<Image> images(bytes.size() / kLength);
    std::memcpy(images.data(), bytes.data(), images.size() * kLength);
    // The arrays compare as unsigned bytes over the whole record, so equal names are ordered by
    // the bytes after them. Full ties are identical, so an unstable sort still gives one result.
    std::sort(images.begin(), images.end());
    // The names below "!" come last, as the sort writes them.
    auto shown = std::find_if(images.begin(), images.end(),
                              [](const Image& i) { return i[0] >= 33; });
    // Rotating keeps the order within both parts: first bytes 32, 32, 65, 90 become 65, 90, 32,
    // 32. With none from 33 up, `shown` is the end and nothing moves.
    std::rotate(images.begin(), shown, images.end());
    WriteOut(out, reinterpret_cast<const char*>(images.data()),
             images.size() * kLength);
  }
  Check(ReadWhole(out) == workload.sorted, state,
        "read + std::sort + write gave another order");
}

// Read, std::sort of 12-byte name keys with record indexes (the rest of
// the record decides between equal names), gather, write.
void KeySort(benchmark::State& state, const Workload& workload) {
  // The sort moves these small keys instead of whole records; `index` leads back to the record,
  // whose bytes stay where they are.
  struct Key {
    uint64_t
        high;      // name bytes 0 to 7, big-endian: integer order is byte order
    uint32_t low;  // name bytes 8 to 11
    uint32_t index;
  };
  const std::string in = workload.PathOf(kCatalogFile);
  const std::string out = workload.PathOf("keysort.out");
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink(out.c_str());
    SettleWrites();
    state.ResumeTiming();
    std::string bytes = ReadWhole(in);
    const size_t count = bytes.size() / kLength;
    const char* records = bytes.data();
    std::vector<Key> keys(count);
    for (size_t i = 0; i < count; ++i) {
      uint64_t high;
      uint32_t low;
      // memcpy reads at offsets that need not be aligned for an integer. On a little-endian host
      // the first name byte lands lowest, and the swap below brings it to the top: bytes 41 42
      // (hex) load as ...4241 and become 4142...
      std::memcpy(&high, records + i * kLength, 8);
      std::memcpy(&low, records + i * kLength + 8, 4);
      keys[i] = Key{__builtin_bswap64(high), __builtin_bswap32(low),
                    static_cast<uint32_t>(i)};
    }
    std::sort(keys.begin(), keys.end(), [records](const Key& a, const Key& b) {
      if (a.high != b.high) return a.high < b.high;
      if (a.low != b.low) return a.low < b.low;
      // The first 12 bytes are equal here, so only what follows them is compared; memcmp takes
      // bytes as unsigned, in step with the integer keys.
      return std::memcmp(records + size_t{a.index} * kLength + 12,
                         records + size_t{b.index} * kLength + 12,
                         kLength - 12) < 0;
    });
    // The names below "!" come last, as the sort writes them.
    auto shown = std::find_if(keys.begin(), keys.end(),
                              [](const Key& k) { return k.high >> 56 >= 33; });
    // `high >> 56` is the first name byte, so this moves the same records as the rotation in
    // StdSort.
    std::rotate(keys.begin(), shown, keys.end());
    std::string sorted(count * kLength, '\0');
    for (size_t i = 0; i < count; ++i) {
      std::memcpy(sorted.data() + i * kLength,
                  records + size_t{keys[i].index} * kLength, kLength);
    }
    WriteOut(out, sorted.data(), sorted.size());
  }
  Check(ReadWhole(out) == workload.sorted, state,
        "the key-prefix sort gave another order");
}

// Works on the catalogue's text lines, since sort orders newline-ended lines, and so is held
// against `sorted_lines`, not `sorted`.
void GnuSort(benchmark::State& state, const Workload& workload,
             const std::vector<std::string>& options) {
  const std::string out = workload.PathOf("gnusort.out");
  std::vector<std::string> argv = {"sort"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"-o", out, workload.lines_path});
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink(out.c_str());
    SettleWrites();
    state.ResumeTiming();
    RunProcess(argv);
  }
  Check(ReadWhole(out) == workload.sorted_lines, state,
        "GNU sort's output differs from the lines in byte order");
}

// -c counts lines, not occurrences, -F takes the text literally, and -a keeps grep from treating
// the input as binary.
void Grep(benchmark::State& state, const Workload& workload, const char* text,
          const std::string& input) {
  // Its output goes to a pipe: with /dev/null grep stops at the first match.
  const int64_t expected =
      input == workload.lines_path ? workload.MatchesOf(text) : 0;
  for (auto _ : state) {
    // grep exits with status 1 when no line matches, which is the normal end of GrepStart.
    std::string output = RunProcess({"grep", "-c", "-a", "-F", text, input}, 1);
    Check(std::stoll(output) == expected, state, "grep counts differently");
  }
}

}  // namespace

// Only registers the cases; they run later, so the lambdas capture nothing and take the workload
// as an argument.
void AddReferenceCases(const CaseAdder& add) {
  add("CatToFile", [](benchmark::State& state, const Workload& workload) {
    CatInto(state, workload, workload.PathOf("cat.out"));
  });
  add("CatToNull", [](benchmark::State& state, const Workload& workload) {
    CatInto(state, workload, "/dev/null");
  });
  add("CatStart", [](benchmark::State& state, const Workload&) {
    for (auto _ : state) RunProcessInto({"cat", "/dev/null"}, "/dev/null");
  });
  add("StdSort", StdSort);
  add("KeySort", KeySort);
  add("GnuSort", [](benchmark::State& state, const Workload& workload) {
    GnuSort(state, workload, {});
  });
  // One thread makes it comparable with StdSort and KeySort, whose std::sort calls run on a single
  // thread.
  add("GnuSortOneThread",
      [](benchmark::State& state, const Workload& workload) {
        GnuSort(state, workload, {"--parallel=1"});
      });
  add("SortStart", [](benchmark::State& state, const Workload& workload) {
    const std::string out = workload.PathOf("empty.out");
    for (auto _ : state) RunProcess({"sort", "-o", out, "/dev/null"});
  });
  add("Grep", [](benchmark::State& state, const Workload& workload) {
    Grep(state, workload, kCommonText, workload.lines_path);
  });
  add("GrepRare", [](benchmark::State& state, const Workload& workload) {
    Grep(state, workload, kRareText, workload.lines_path);
  });
  // /dev/null is not `lines_path`, so Grep expects 0 matches whatever the text is.
  add("GrepStart", [](benchmark::State& state, const Workload& workload) {
    Grep(state, workload, kRareText, "/dev/null");
  });
}

}  // namespace vorplex::bench
