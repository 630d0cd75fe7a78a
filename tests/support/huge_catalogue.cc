/*
 * Makes a large file cheaply by writing the encoded records and then moving only the file's end,
 * and reads back just its start.
 */
#include "support/huge_catalogue.h"

#include <cstdio>
#include <filesystem>

#include "support/test_program.h"

namespace vorplex::testing {

bool WriteHugeCatalogue(const std::string& path,
                        const std::vector<CatalogRecord>& records,
                        std::uintmax_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const std::string bytes = CatalogBytes(records);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  std::error_code error;
  // Follows fclose, so the buffered records are in the file before it grows.
  std::filesystem::resize_file(path, size, error);
  return !error;
}

std::string FirstBytes(const std::string& path, size_t count) {
  std::string bytes(count, '\0');
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  // A shorter file gives fewer than `count` bytes.
  bytes.resize(std::fread(bytes.data(), 1, count, file));
  std::fclose(file);
  return bytes;
}

}  // namespace vorplex::testing
