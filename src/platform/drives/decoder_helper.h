// The program's side of the decoders' helper: started when the first image
// needs decoding, kept for the run, asked for one confined child per image.
// The program itself never loads the decoders or their libraries.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/drives/child_sandbox.h"

namespace vorplex {

// Where the helper program and the module it loads are.
struct DecoderPlaces {
  std::string helper;
  std::string module;
};

// Where the program at `executable` finds them: where the build puts them
// for a program in the build tree, else where the installation puts them
// relative to the program.
DecoderPlaces DecoderPlacesFor(const std::string& executable);
// The places for the running program.
DecoderPlaces InstalledDecoderPlaces();

class DecoderHelper {
 public:
  explicit DecoderHelper(DecoderPlaces places) : places_(std::move(places)) {}
  // Ends the helper and waits for it.
  ~DecoderHelper();
  DecoderHelper(const DecoderHelper&) = delete;
  DecoderHelper& operator=(const DecoderHelper&) = delete;

  // The bytes the module's decoder makes of the open file `input_fd` in a
  // confined child, checked as hostile input. Raises 57 when the child
  // fails in any way (a decoding failure, a crash, a forbidden system call,
  // a limit of `limits` passed), and with the reason in words when the
  // helper or the module may not be used or the child cannot be confined.
  // The child tells its success by a mark only it and the program know,
  // after its bytes, so the program need not wait for it to end. The
  // bytes are read into the memory of `buffer`, the result of an earlier
  // call handed back, so that one run does not take fresh memory for each
  // image.
  std::vector<uint8_t> Decode(int input_fd, const ChildLimits& limits = {},
                              std::vector<uint8_t> buffer = {});

 private:
  // Starts the helper and waits until it has loaded the module; raises 57
  // when it may not or cannot.
  void Start(int wait_milliseconds);
  void Stop();

  DecoderPlaces places_;
  int socket_ = -1;
  pid_t pid_ = -1;
};

}  // namespace vorplex
