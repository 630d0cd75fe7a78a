// The manual page the build makes: its header names the version that
// `vorplex --version` prints, and it gives the places this build installs
// the module and the sample diskette to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/tmux_pane.h"

namespace vorplex::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// `text` as a manual page writes it: every hyphen escaped.
std::string ManualText(std::string text) {
  for (std::size_t at = text.find('-'); at != std::string::npos;
       at = text.find('-', at + 2)) {
    text.insert(at, "\\");
  }
  return text;
}

TEST(ManualPage, NamesTheVersionAndTheInstallPlaces) {
  std::string version = Output(Quoted(VORPLEX_BINARY) + " --version");
  ASSERT_THAT(version, StartsWith("vorplex "));
  version.pop_back();  // the line end

  std::ifstream file(VORPLEX_MANUAL_PAGE);
  std::stringstream page;
  page << file.rdbuf();
  std::string header;
  std::getline(page, header);
  EXPECT_THAT(header, StartsWith(".TH VORPLEX 1 "));
  EXPECT_THAT(header, HasSubstr(" \"" + version + "\" "));
  EXPECT_THAT(page.str(),
              HasSubstr("\n.I " + ManualText(VORPLEX_MODULE_INSTALL_PATH)));
  EXPECT_THAT(page.str(),
              HasSubstr("\n.I " + ManualText(VORPLEX_SAMPLE_INSTALL_PATH)));
}

}  // namespace
}  // namespace vorplex::testing
