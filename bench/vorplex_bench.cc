// Benchmarks of the catalogue functions on generated catalogues (32,767
// and 1,000,000 records unless --sizes names others), each beside the
// reference a user would compare it with, and the ratios between them.
// Every run's output is checked.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_cases.h"
#include "command_line_bench.h"
#include "facts_bench.h"
#include "ratio_reporter.h"
#include "workload.h"

namespace vorplex::bench {
namespace {

// Takes "--name=value" out of the arguments; empty when absent.
std::string TakeOption(int& argc, char** argv, std::string_view name) {
  const std::string prefix = "--" + std::string(name) + "=";
  for (int i = 1; i < argc; ++i) {
    std::string_view argument(argv[i]);
    if (!argument.starts_with(prefix)) continue;
    std::string value(argument.substr(prefix.size()));
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    return value;
  }
  return {};
}

// "--sizes=a,b,..." picks the catalogue sizes.
std::vector<int64_t> TakeSizes(int& argc, char** argv) {
  std::string list = TakeOption(argc, argv, "sizes");
  if (list.empty()) return {32767, 1000000};
  std::vector<int64_t> sizes;
  for (size_t at = 0; at < list.size();) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    sizes.push_back(std::stoll(list.substr(at, comma - at)));
    at = comma + 1;
  }
  return sizes;
}

// Fewer iterations where one takes seconds.
int IterationsFor(int64_t size) {
  if (size <= 100000) return 20;
  if (size <= 2000000) return 5;
  return 1;
}

}  // namespace
}  // namespace vorplex::bench

int main(int argc, char** argv) {
  using namespace vorplex::bench;
  std::vector<int64_t> sizes = TakeSizes(argc, argv);
  // "--markdown=FILE" also writes the ratio tables there.
  const std::string markdown_path = TakeOption(argc, argv, "markdown");
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  // One size at a time, so that no other size's generated data is held (and
  // forked with the decoding child) while a size runs.
  for (int64_t size : sizes) {
    std::printf("Generating a catalogue of %lld records\n",
                static_cast<long long>(size));
    auto workload_of_size = std::make_unique<Workload>(size);
    const Workload* workload = workload_of_size.get();
    const std::string suffix = "/" + std::to_string(size);
    auto registrar = [&, workload](bool self_timed) {
      return [workload, suffix, self_timed, size](const std::string& name,
                                                  CaseRun run) {
        auto* benchmark = benchmark::RegisterBenchmark(
            (name + suffix).c_str(), [workload, run](benchmark::State& state) {
              run(state, *workload);
            });
        benchmark->Unit(benchmark::kMillisecond)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
        if (self_timed) {
          benchmark->UseManualTime()->Iterations(1);
        } else {
          benchmark->UseRealTime()->Iterations(IterationsFor(size));
        }
        return benchmark;
      };
    };
    const CaseAdder add{registrar(false), registrar(true)};
    for (auto group : {AddReferenceCases, AddFunctionCases, AddCommandCases,
                       AddTerminalCases, AddFastPathCases}) {
      group(add);
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();
  }
  RegisterCommandLineBenchmarks();
  RegisterFactsBenchmarks();
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::FILE* markdown = nullptr;
  if (!markdown_path.empty()) markdown = std::fopen(markdown_path.c_str(), "w");
  reporter.PrintRatios(sizes, markdown);
  if (markdown != nullptr) std::fclose(markdown);
  benchmark::Shutdown();
  return 0;
}
