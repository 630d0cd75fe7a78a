// The program laid out as an installation lays it out, away from the build
// tree: it finds its module of image decoders beside itself, and without
// the module a sector image is unreadable while a plain image still adds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/fixture_files.h"
#include "support/test_program.h"
#include "support/tmux_pane.h"

namespace vorplex::testing {
namespace {

namespace fs = std::filesystem;

// `vorplex add --disk 1 IMAGE` of the program at `program`, in `folder`:
// its status, then its standard output and error.
std::string Add(const std::string& program, const TempFolder& folder,
                const std::string& image) {
  return Output("cd " + Quoted(folder.path()) + " && " + Quoted(program) +
                " add --disk 1 " + Quoted(image) +
                " </dev/null 2>&1; echo status $?");
}

TEST(InstalledProgram, FindsItsModuleBesideItself) {
  TempFolder prefix;
  const fs::path program =
      fs::path(prefix.path()) / VORPLEX_INSTALL_BINDIR / "vorplex";
  const fs::path module = fs::path(prefix.path()) / VORPLEX_INSTALL_LIBDIR /
                          "vorplex" / "image-decoders.so";
  fs::create_directories(program.parent_path());
  fs::create_directories(module.parent_path());
  fs::copy_file(VORPLEX_BINARY, program);
  fs::copy_file(VORPLEX_IMAGE_DECODER_MODULE, module);

  TempFolder catalogue;
  EXPECT_EQ(Add(program, catalogue, Fixture("fat12.imd")),
            "1\t6 added\t0 replaced\t" + Fixture("fat12.imd") + "\nstatus 0\n");

  fs::remove(module);
  TempFolder other;
  EXPECT_EQ(Add(program, other, Fixture("fat12.imd")),
            "vorplex: You should probably format the diskette. (error 57): " +
                Fixture("fat12.imd") + "\nstatus 1\n");
  EXPECT_EQ(Add(program, other, Fixture("fat12.img")),
            "1\t6 added\t0 replaced\t" + Fixture("fat12.img") + "\nstatus 0\n");
}

}  // namespace
}  // namespace vorplex::testing
