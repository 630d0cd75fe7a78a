#include "ratio_reporter.h"

#include <cstdio>

namespace vorplex::bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    const std::string& name = run.run_name.function_name;
    if (run.error_occurred) {
      errors_[name] = run.error_message;
      continue;
    }
    if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
      continue;
    }
    Row row;
    row.seconds = run.GetAdjustedRealTime() /
                  benchmark::GetTimeUnitMultiplier(run.time_unit);
    for (const auto& [key, counter] : run.counters) {
      row.counters[key] = counter.value;
    }
    rows_[name] = row;
  }
}

const RatioReporter::Row* RatioReporter::Find(const std::string& name,
                                              int64_t size) const {
  std::string key = name + "/" + std::to_string(size);
  if (errors_.count(key) != 0) return nullptr;
  auto found = rows_.find(key);
  return found == rows_.end() ? nullptr : &found->second;
}

void RatioReporter::PrintRatios(const std::vector<int64_t>& sizes) const {
  std::printf(
      "\nRatios: median time of the function / median time of the "
      "reference\n");
  for (const auto& [name, message] : errors_) {
    std::printf("  FAILED %s: %s\n", name.c_str(), message.c_str());
  }
  for (int64_t size : sizes) {
    std::printf("%lld records:\n", static_cast<long long>(size));
    auto seconds = [&](const char* name) {
      const Row* row = Find(name, size);
      return row == nullptr ? 0.0 : row->seconds;
    };
    // The ratio goals are set for the large catalogue; the small one has
    // its own goal below.
    const bool large = size > 32767;
    auto ratio = [&](const char* label, double function, double reference,
                     double goal) {
      if (function <= 0 || reference <= 0) return;
      double r = function / reference;
      std::printf("  %-44s %8.3f s / %8.3f s = %5.2f", label, function,
                  reference, r);
      if (large) {
        std::printf("  (goal <= %.1f: %s)", goal, r <= goal ? "met" : "MISSED");
      }
      std::printf("\n");
    };
    double read = seconds("ReadOnce");
    ratio("duplicate finder with sort / GNU sort",
          seconds("DuplicateFinderWithSort"), seconds("GnuSort"), 1.0);
    ratio("duplicate finder with sort / read+sort+write",
          seconds("DuplicateFinderWithSort"), seconds("StdSort"), 1.2);
    ratio("sort and replacement alone / GNU sort", seconds("SortAndReplace"),
          seconds("GnuSort"), 1.0);
    ratio("search, many matches / grep -c -a -F", seconds("Search"),
          seconds("Grep"), 1.0);
    ratio("search, few matches / grep -c -a -F", seconds("SearchRare"),
          seconds("GrepRare"), 1.0);
    ratio("listing into a file / (read + write)", seconds("Listing"),
          read + seconds("WriteListing"), 3.0);
    ratio("editor locate / read", seconds("EditorLocate"), read, 3.0);
    if (const Row* sort = Find("DuplicateFinderWithSort", size)) {
      double times = sort->counters.at("peak_x_catalog");
      std::printf("  %-44s %8.1f MB = %5.2f x the catalogue  (goal <= 3: %s)\n",
                  "peak memory of the sort", sort->counters.at("peak_MB"),
                  times, times <= 3.0 ? "met" : "MISSED");
    }
    for (const char* name : {"ScanImage224", "ScanFolder10000"}) {
      if (double s = seconds(name); s > 0) {
        std::printf("  %-44s %8.3f s\n", name, s);
      }
    }
    if (const Row* pty = Find("TerminalOfSort", size)) {
      std::printf("  %-44s %8.0f bytes in %.0f frames over %.3f s\n",
                  "sort on a real terminal", pty->counters.at("bytes"),
                  pty->counters.at("frames"), pty->counters.at("seconds"));
    }
    if (!large) {
      for (const char* name :
           {"DuplicateFinderWithSort", "Search", "Listing", "EditorLocate",
            "ScanImage224", "ScanFolder10000"}) {
        double s = seconds(name);
        if (s > 0) {
          std::printf("  %-44s %8.3f s  (goal < 0.1 s: %s)\n", name, s,
                      s < 0.1 ? "met" : "MISSED");
        }
      }
    }
  }
}

}  // namespace vorplex::bench
