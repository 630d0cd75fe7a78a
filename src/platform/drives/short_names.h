// The 8.3 names under which the files of a folder are listed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorplex {

// True for a base name of 1 to 8 and an optional extension of 1 to 3 valid
// characters (capital letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~).
bool IsShortName(std::string_view name);

// One name for each of `names`, in the same order: a name that is a valid
// 8.3 name once upper-cased stands as such; any other one gets the usual
// alias, its first six valid characters, "~1" and the first three
// characters of its extension, numbered on so that no two names of the
// listing are the same.
std::vector<std::string> ShortNames(const std::vector<std::string>& names);

}  // namespace vorplex
