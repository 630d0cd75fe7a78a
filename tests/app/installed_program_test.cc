// The program laid out as an installation lays it out, away from the build
// tree: it finds its decoders' helper and module where they are installed;
// without the module, or with one that others may change, a sector image
// is unreadable while a plain image still adds.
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
  const fs::path helper = module.parent_path() / "vorplex-decoder";
  fs::create_directories(program.parent_path());
  fs::create_directories(module.parent_path());
  fs::copy_file(VORPLEX_BINARY, program);
  fs::copy_file(VORPLEX_IMAGE_DECODER_MODULE, module);
  fs::copy_file(VORPLEX_DECODER_HELPER, helper);

  TempFolder catalogue;
  EXPECT_EQ(Add(program, catalogue, Fixture("fat12.imd")),
            "1\t6 added\t0 replaced\t" + Fixture("fat12.imd") + "\nstatus 0\n");

  // A module that others may change is not loaded.
  fs::permissions(module, fs::perms::others_write, fs::perm_options::add);
  TempFolder unsafe;
  EXPECT_EQ(Add(program, unsafe, Fixture("fat12.imd")),
            "vorplex: " + Fixture("fat12.imd") +
                ": not a diskette image that VORPLEX can read, or its "
                "directory is damaged (error 57): not loaded: " +
                module.string() +
                " may be written by its group or others\nstatus 1\n");

  fs::remove(module);
  TempFolder other;
  EXPECT_EQ(Add(program, other, Fixture("fat12.imd")),
            "vorplex: " + Fixture("fat12.imd") +
                ": not a diskette image that VORPLEX can read, or its "
                "directory is damaged (error 57): not loaded: " +
                module.string() + ": No such file or directory\nstatus 1\n");
  EXPECT_EQ(Add(program, other, Fixture("fat12.img")),
            "1\t6 added\t0 replaced\t" + Fixture("fat12.img") + "\nstatus 0\n");
}

// The program's own process loads neither the decoders nor their libraries:
// only the helper, a process of its own, does.
TEST(InstalledProgram, OnlyTheHelperLoadsTheDecoders) {
  TempFolder catalogue;
  TempFolder traces;
  // The dynamic loader's trace of each process, in a file named by its
  // number; the shell's number is the program's, which it becomes.
  Output(
      "cd " + Quoted(catalogue.path()) +
      " && LD_DEBUG=files LD_DEBUG_OUTPUT=" + Quoted(traces.PathOf("trace")) +
      " sh -c 'echo $$ >" + Quoted(traces.PathOf("program")) +
      "; exec \"$0\" add --disk 1 " + "\"$1\"' " + Quoted(VORPLEX_BINARY) +
      " " + Quoted(Fixture("fat12.imd")) + " >/dev/null 2>&1");
  const std::string program = ReadText(traces.PathOf("program"));
  ASSERT_FALSE(program.empty());
  const std::string own = "trace." + program.substr(0, program.find('\n'));
  int loaders = 0;
  for (const auto& entry : fs::directory_iterator(traces.path())) {
    const std::string trace = ReadText(entry.path().string());
    const bool decoders =
        trace.find("image-decoders.so") != std::string::npos ||
        trace.find("libarchive") != std::string::npos ||
        trace.find("libdsk") != std::string::npos;
    if (!decoders) continue;
    EXPECT_NE(entry.path().filename().string(), own);
    ++loaders;
  }
  EXPECT_EQ(loaders, 1);  // the helper
}

}  // namespace
}  // namespace vorplex::testing
