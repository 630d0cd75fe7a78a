// The child process, forked by the decoders' helper, that decodes one
// untrusted image confined, holding nothing but its files.
#pragma once

#include <cstddef>

#include "platform/drives/child_sandbox.h"
#include "platform/drives/decoder_protocol.h"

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

// The child's whole life after the fork: closes every inherited descriptor
// but `input_fd` and `output_fd`, applies `confinement`, runs `decoder`,
// and writes `mark` after its bytes when it succeeded. A confinement that
// cannot be put in force ends the child before it decodes.
[[noreturn]] void RunDecodingChild(int input_fd, int output_fd,
                                   ChildDecoder decoder,
                                   const ChildConfinement& confinement,
                                   const SuccessMark& mark);

}  // namespace vorplex
