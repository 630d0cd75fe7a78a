// Standard output and standard error of a command: lines gathered into
// large writes, a reader that has gone noticed, and on a terminal a
// progress line that the next line replaces.
#pragma once

#include <string>
#include <string_view>

namespace vorplex {

class CommandOutput {
 public:
  CommandOutput(int out, int err);
  ~CommandOutput();
  CommandOutput(const CommandOutput&) = delete;
  CommandOutput& operator=(const CommandOutput&) = delete;

  // Adds `text` and a line end to standard output; false once the reader
  // has gone (a closed pipe), after which nothing more is written there.
  bool Line(std::string_view text);
  // Room for at least `bytes` bytes of the next line, written in place and
  // ended by EndLine at the end of what was written.
  char* LineRoom(size_t bytes) {
    // The buffer only grows, so no byte is ever filled twice.
    if (pending_.size() < used_ + bytes + 1) Grow(used_ + bytes + 1);
    return pending_.data() + used_;
  }
  // Ends the line written into LineRoom at `end`; false once the reader has
  // gone, after which nothing more is written there.
  bool EndLine(char* end) {
    *end++ = '\n';
    return EndLines(end);
  }
  // Ends the lines written into LineRoom, each with its line end, at `end`;
  // false once the reader has gone.
  bool EndLines(const char* end) {
    used_ = static_cast<size_t>(end - pending_.data());
    return used_ < kGathered && !reader_gone_ ? true : FlushLines();
  }
  // Hands what was gathered, then `lines` (whole lines with their line
  // ends), to standard output; false once the reader has gone.
  bool Lines(std::string_view lines);
  // Hands what was gathered to standard output; false once the reader has
  // gone.
  bool Flush();
  // "vorplex: " and `text` as one line on standard error.
  void Error(std::string_view text);
  // On a terminal only: `text` on standard error in place of the last
  // progress line.
  void Progress(std::string_view text);
  bool reader_gone() const { return reader_gone_; }
  // Why standard output could not be written, other than a reader that
  // has gone; empty when it could.
  const std::string& write_error() const { return write_error_; }

 private:
  static constexpr size_t kGathered = size_t{256} * 1024;
  static constexpr size_t kFirstRoom = 4096;

  void Grow(size_t bytes);
  // Writes `bytes` to standard output unless the reader has gone; false
  // once it has.
  bool Write(std::string_view bytes);
  // Flush, or after the reader has gone the lines dropped.
  bool FlushLines();
  void ClearProgress();

  int out_;
  int err_;
  bool err_is_terminal_;
  bool progress_shown_ = false;
  bool reader_gone_ = false;
  std::string write_error_;
  std::string pending_;
  size_t used_ = 0;  // bytes of pending_ that hold output
};

// Writes all of `bytes` to `fd`; the host's error number when a write
// fails, 0 otherwise.
int WriteAll(int fd, std::string_view bytes);

}  // namespace vorplex
