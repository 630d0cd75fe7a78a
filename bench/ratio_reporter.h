// The console report of Google Benchmark, followed by the ratios of each
// function to the reference it is compared with and the goals they meet,
// as text and, when asked, as Markdown tables.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vorplex::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  // Prints the tables of every size; with `markdown` also writes them there.
  void PrintRatios(const std::vector<int64_t>& sizes,
                   std::FILE* markdown) const;

 private:
  struct Row {
    double seconds = 0;
    std::map<std::string, double> counters;
  };
  struct Line {
    std::string measure;
    std::string time;
    std::string reference;
    std::string ratio;
    std::string goal;
  };
  // The median of the benchmark `name` at `size`, if it ran without error.
  const Row* Find(const std::string& name, int64_t size) const;
  double Seconds(const std::string& name, int64_t size) const;
  double Counter(const std::string& name, int64_t size,
                 const std::string& counter) const;
  std::vector<Line> LinesOf(int64_t size) const;

  std::map<std::string, Row> rows_;
  std::map<std::string, std::string> errors_;
};

}  // namespace vorplex::bench
