// Small file and process helpers of the benchmarks.
#pragma once

#include <string>

namespace vorplex::bench {

void WriteWhole(const std::string& path, const std::string& bytes);
std::string ReadWhole(const std::string& path);
bool HaveCommand(const std::string& name);

}  // namespace vorplex::bench
