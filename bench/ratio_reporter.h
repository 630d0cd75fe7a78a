// The console report of Google Benchmark, followed by the ratios of each
// function to the reference it is compared with and the goals they meet.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorplex::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  void PrintRatios(const std::vector<int64_t>& sizes) const;

 private:
  struct Row {
    double seconds = 0;
    std::map<std::string, double> counters;
  };
  // The median of the benchmark `name` at `size`, if it ran without error.
  const Row* Find(const std::string& name, int64_t size) const;

  std::map<std::string, Row> rows_;
  std::map<std::string, std::string> errors_;
};

}  // namespace vorplex::bench
