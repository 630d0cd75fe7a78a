// The one exception of the program: a failure carrying the system's error
// number, answered by the trap in force.
#pragma once

#include <exception>
#include <string>

namespace vorplex {

class NumberedError : public std::exception {
 public:
  explicit NumberedError(int number, std::string detail = {});
  int number() const { return number_; }
  // What failed, in words, where the number alone does not say it; often
  // empty.
  const std::string& detail() const { return detail_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int number_;
  std::string detail_;
  std::string text_;
};

[[noreturn]] void RaiseError(int number);
[[noreturn]] void RaiseError(int number, std::string detail);

// The name the system gives an error number ("Disk full" for 61).
const char* ErrorName(int number);

}  // namespace vorplex
