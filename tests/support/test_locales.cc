#include "support/test_locales.h"

#include <filesystem>

#include "support/tmux_pane.h"

namespace vorplex::testing {

std::string MakeLocale(const std::string& folder, const std::string& source,
                       const std::string& charmap) {
  std::string name = source + "." + charmap;
  std::string path = folder + "/" + name;
  // Warnings about the sources end localedef with status 1 but still make
  // the locale; whether it is there decides.
  Output("localedef -c -i " + Quoted(source) + " -f " + Quoted(charmap) + " " +
         Quoted(path) + " 2>&1");
  return std::filesystem::exists(path + "/LC_CTYPE") ? name : "";
}

}  // namespace vorplex::testing
