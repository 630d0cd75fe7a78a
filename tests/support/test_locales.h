// Locales beyond C and C.UTF-8, made for a test in a folder of its own (for
// LOCPATH), so that nothing of the machine's own set-up changes.
#pragma once

#include <string>

namespace vorplex::testing {

// Makes the locale of the language source `source` (such as "en_US") in
// the character set `charmap` (such as "ISO-8859-1") in `folder` and
// returns its name ("en_US.ISO-8859-1"); empty when localedef or the locale
// sources are missing.
std::string MakeLocale(const std::string& folder, const std::string& source,
                       const std::string& charmap);

}  // namespace vorplex::testing
