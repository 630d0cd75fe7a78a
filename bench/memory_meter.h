// Peak resident memory of a stretch of work: the high-water mark is reset
// before it and read after it, less what was resident when it began. Free
// heap memory is handed back first, so that the work cannot reuse pages
// that are already resident and hide its peak.
#pragma once

#include <malloc.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace vorplex::bench {

class MemoryMeter {
 public:
  void Start() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    baseline_ = Read("VmRSS:");
  }
  void Stop() {
    int64_t peak = Read("VmHWM:") - baseline_;
    if (peak > peak_) peak_ = peak;
  }
  int64_t peak_bytes() const { return peak_; }

 private:
  static int64_t Read(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    int64_t kilobytes = 0;
    while (status >> key) {
      if (key == field) {
        status >> kilobytes;
        return kilobytes * 1024;
      }
      std::getline(status, key);
    }
    return 0;
  }

  int64_t baseline_ = 0;
  int64_t peak_ = 0;
};

}  // namespace vorplex::bench
