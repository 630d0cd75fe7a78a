// Runs a routine in a child process whose controlling terminal is a fresh
// 80 x 25 pseudo-terminal, types the keys the child asks for on that
// terminal, and counts what the child sends to it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vorplex::bench {

// The child's side of the run: the keys it asks to be typed on its
// terminal, and one report for the parent.
class PtyLink {
 public:
  PtyLink(int keys_fd, int report_fd)
      : keys_fd_(keys_fd), report_fd_(report_fd) {}
  // The key is typed on the terminal as the user would type it.
  void Type(char key);
  // Text handed to the parent, which gets it once the child has ended.
  void Report(std::string_view text);

 private:
  int keys_fd_;
  int report_fd_;
};

struct PtyOutput {
  bool ok = false;     // the child ended with status 0
  int64_t bytes = 0;   // everything the terminal received
  int64_t frames = 0;  // updates that wrote cells (cursor hidden)
  double seconds = 0;  // from the start of the child to its end
  std::string report;  // what the child reported
};

// `routine` runs in the child; its result is the child's exit status.
PtyOutput RunInPty(const std::function<int(PtyLink&)>& routine);

}  // namespace vorplex::bench
