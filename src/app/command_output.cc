/*
 * Gathers output lines in one buffer and writes it out when it reaches kGathered, when Flush is
 * called or before an error message. After the first failed write, standard output is given up for
 * good, while standard error goes on working.
 */
#include "app/command_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/whole_transfer.h"

namespace vorplex {
namespace {

// Back to the line's start, then erase to its end.
constexpr char kEraseLine[] = "\r\x1b[K";

}  // namespace

int WriteAll(int fd, std::string_view bytes) {
  return WriteWhole(fd,
                    std::span(reinterpret_cast<const uint8_t*>(bytes.data()),
                              bytes.size()))
      .error;
}

CommandOutput::CommandOutput(int out, int err)
    : out_(out), err_(err), err_is_terminal_(::isatty(err) == 1) {}

CommandOutput::~CommandOutput() {
  // A failure here can no longer be reported, so callers that need the status flush beforehand.
  Flush();
  ClearProgress();
}

bool CommandOutput::Line(std::string_view text) {
  char* room = LineRoom(text.size() + 1);
  std::memcpy(room, text.data(), text.size());
  return EndLine(room + text.size());
}

void CommandOutput::Grow(size_t bytes) {
  // A first small room, so that a short output fills no large buffer.
  const size_t room = pending_.empty() ? kFirstRoom : kGathered + 4096;
  // The first line of 10 characters asks for 12 bytes and gets 4096; the next growth goes to at
  // least 266240. Resizing may move the buffer, so earlier LineRoom pointers become invalid.
  pending_.resize(std::max(bytes, room));
}

bool CommandOutput::FlushLines() {
  if (reader_gone_) {
    // Dropping the lines keeps the buffer from growing while a command runs on.
    used_ = 0;
    return false;
  }
  return Flush();
}

bool CommandOutput::Write(std::string_view bytes) {
  if (reader_gone_) return false;
  ClearProgress();
  // A closed pipe ends the output quietly; any other failure is told.
  const int error = WriteAll(out_, bytes);
  if (error != 0) {
    // Set for every failure, a full disk included; only write_error_ tells the cases apart.
    reader_gone_ = true;
    if (error != EPIPE) {
      write_error_ =
          "cannot write the output: " + std::string(std::strerror(error));
    }
  }
  return !reader_gone_;
}

bool CommandOutput::Flush() {
  if (reader_gone_) return false;
  if (used_ == 0) return true;
  const bool written = Write(std::string_view(pending_.data(), used_));
  used_ = 0;
  return written;
}

bool CommandOutput::Lines(std::string_view lines) {
  return Flush() && (lines.empty() || Write(lines));
}

void CommandOutput::Error(std::string_view text) {
  // Lines gathered earlier must come out before the message.
  Flush();
  ClearProgress();
  std::string line = "vorplex: ";
  line += text;
  line += '\n';
  WriteAll(err_, line);
}

void CommandOutput::Progress(std::string_view text) {
  if (!err_is_terminal_) return;
  std::string line = kEraseLine;
  line += text;
  WriteAll(err_, line);
  progress_shown_ = true;
}

void CommandOutput::ClearProgress() {
  if (!progress_shown_) return;
  WriteAll(err_, kEraseLine);
  progress_shown_ = false;
}

}  // namespace vorplex
