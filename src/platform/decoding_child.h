// Runs a decoder of untrusted image bytes in a child process that holds
// nothing of the program, and takes back only what it decodes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/child_sandbox.h"

namespace vorplex {

// The files of a decoding child: its input, its output, and empty files
// the decoder may fill as it needs.
struct DecoderFiles {
  int input;
  int output;
  int scratch[3];
};

// Decodes the open file `files.input` and writes the decoded bytes to
// `files.output`; false when the input is not something it decodes. Runs
// in the confined child.
using ChildDecoder = bool (*)(const DecoderFiles& files);

// Writes all of `data` to `fd` for a decoder; false when it cannot.
bool WriteAllTo(int fd, const void* data, size_t size);

// Decoding children that sent back all they decoded and are still ending
// (freeing their memory takes a while): reaped once they have ended, and
// at the latest when this is destroyed.
class EndingChildren {
 public:
  EndingChildren() = default;
  ~EndingChildren();
  EndingChildren(const EndingChildren&) = delete;
  EndingChildren& operator=(const EndingChildren&) = delete;
  void Add(pid_t pid) { pids_.push_back(pid); }
  // Reaps the children that have ended, without waiting.
  void ReapEnded();

 private:
  std::vector<pid_t> pids_;
};

// The bytes `decoder` makes of `input_fd` in a confined child process.
// Raises 57 when the child fails in any way: a decoding failure, a crash, a
// forbidden system call, a limit of `limits` passed. The child tells its
// success by a mark only it and the parent know, after its bytes, so the
// parent need not wait for it to end: it is handed to `ending` when there
// is one, else waited for.
std::vector<uint8_t> DecodeInChild(int input_fd, ChildDecoder decoder,
                                   const ChildLimits& limits = {},
                                   EndingChildren* ending = nullptr);

}  // namespace vorplex
