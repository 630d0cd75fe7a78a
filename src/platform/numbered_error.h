// The one exception of the program: a failure carrying the system's error
// number, answered by the trap in force.
#pragma once

#include <exception>
#include <string>

namespace vorplex {

class NumberedError : public std::exception {
 public:
  explicit NumberedError(int number);
  int number() const { return number_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int number_;
  std::string text_;
};

[[noreturn]] void RaiseError(int number);

// The name the system gives an error number ("Disk full" for 61).
const char* ErrorName(int number);

}  // namespace vorplex
