// A catalogue larger than the memory the program may use: the duplicate
// finder's pending sort cannot hold it, which is error 7 for the
// program-wide trap, and the catalogue stays as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "catalog/records.h"
#include "support/huge_catalogue.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

// Caps the address space for its lifetime, so that no allocation of the
// catalogue's size can succeed whatever the machine's overcommit rule.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(rlim_t bytes) {
    getrlimit(RLIMIT_AS, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = std::min(bytes, saved_.rlim_max);
    setrlimit(RLIMIT_AS, &limit);
  }
  ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

 private:
  rlimit saved_{};
};

TEST(OutOfMemory, ASortTooLargeForMemoryIsErrorSevenAndKeepsTheCatalogue) {
  if (!kAllocationsCanFail) GTEST_SKIP() << "sanitizer allocator";
  TestProgram test;
  const std::string catalog = test.folder.PathOf(kCatalogFile);
  const auto size = std::uintmax_t{1} << 40;  // a terabyte
  if (!WriteHugeCatalogue(
          catalog, {MakeRecord("A.ZIP", 1), MakeRecord("A.ARJ", 2)}, size)) {
    GTEST_SKIP() << "no file of a terabyte here";
  }
  const std::string head = FirstBytes(catalog, 2 * kCatalogRecordLength);
  test.WriteFile(kResortFlagFile, "NEW         ");

  test.terminal.Line("3").Line("N").Type("k");
  RunResult result;
  {
    AddressSpaceLimit limit(rlim_t{16} << 30);
    result = test.RunMenu();
  }
  EXPECT_EQ(result.kind, RunResult::kExited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(test.Row(1).find("An unexpected FATAL error has occurred."), 0u);
  EXPECT_EQ(test.Row(3).find("Error occured at  0  and was error # 7 "), 0u)
      << test.Row(3);
  EXPECT_EQ(test.Row(9).find("STOP in FatalErrorHandler: error 7"), 0u)
      << test.Row(9);
  EXPECT_EQ(std::filesystem::file_size(catalog), size);
  EXPECT_EQ(FirstBytes(catalog, head.size()), head);
  EXPECT_EQ(test.ReadFile(kResortFlagFile), "NEW         ");
}

}  // namespace
}  // namespace vorplex::testing
