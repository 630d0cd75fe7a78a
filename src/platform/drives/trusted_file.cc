/*
 * Checks the owner and write permissions of the folder holding the path as given, the folder
 * holding the resolved file, and the file itself, and reports the first objection.
 */
#include "platform/drives/trusted_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vorplex {
namespace {

std::string WhyNotTrustedEntry(const std::filesystem::path& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    return path.string() + ": " + std::strerror(errno);
  }
  if (info.st_uid != 0 && info.st_uid != geteuid()) {
    return path.string() + " belongs to another user";
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return path.string() + " may be written by its group or others";
  }
  return {};
}

}  // namespace

std::string WhyNotTrusted(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path given = fs::absolute(path, error);
  const fs::path resolved = fs::canonical(path, error);
  if (error) return path + ": " + error.message();
  // The given folder counts as well as the resolved one, since whoever may write it could point a
  // link there at another file.
  for (const fs::path& entry :
       {given.parent_path(), resolved.parent_path(), resolved}) {
    std::string why = WhyNotTrustedEntry(entry);
    if (!why.empty()) return why;
  }
  return {};
}

}  // namespace vorplex
