// A catalogue far larger than the memory the program may use, made of a few
// records and a hole that takes no disk space.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/records.h"

namespace vorplex::testing {

// Whether a failed allocation throws here: the sanitizers' allocators end
// the process instead.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kAllocationsCanFail = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kAllocationsCanFail = false;
#else
inline constexpr bool kAllocationsCanFail = true;
#endif
#else
inline constexpr bool kAllocationsCanFail = true;
#endif

// Writes `records` to `path`, then zero bytes up to `size` bytes in all as
// a hole; false where the file system cannot hold a file that large.
bool WriteHugeCatalogue(const std::string& path,
                        const std::vector<CatalogRecord>& records,
                        std::uintmax_t size);

// The first `count` bytes of a file, without reading the rest.
std::string FirstBytes(const std::string& path, size_t count);

}  // namespace vorplex::testing
