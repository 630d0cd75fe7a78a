#include "platform/drives/decoder_zygote.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/numbered_error.h"
#include "platform/drives/decoder_protocol.h"
#include "platform/drives/decoding_child.h"
#include "platform/drives/image_decoder_module.h"
#include "platform/drives/trusted_file.h"

namespace vorplex {
namespace {

// The children that have ended, reaped without waiting; all of them when
// `wait` is set.
void ReapChildren(bool wait) {
  pid_t reaped;
  do {
    reaped = waitpid(-1, nullptr, wait ? 0 : WNOHANG);
  } while (reaped > 0 || (reaped < 0 && errno == EINTR));
}

// The module's decoder; null with `why` set when it may not or does not
// load.
ChildDecoder LoadDecoder(const std::string& module_path, std::string& why,
                         ImageDecoderModule& module) {
  why = WhyNotTrusted(module_path);
  if (!why.empty()) return nullptr;
  try {
    return module.Decoder();
  } catch (const NumberedError&) {
    why = module.failure();
    return nullptr;
  }
}

// Starts the child for one request; its process descriptor, or -1 with
// `reply` saying why not.
int StartChild(int socket, const DecodeRequest& request, int input_fd,
               int output_fd, ChildDecoder decoder, HelperReply& reply) {
  const ChildConfinement confinement(request.limits);
  if (!confinement.Missing().empty()) {
    reply = RefusedReply(confinement.Missing());
    return -1;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    reply = RefusedReply("no decoding child could be started");
    return -1;
  }
  if (pid == 0) {
    close(socket);
    RunDecodingChild(input_fd, output_fd, decoder, confinement, request.mark);
  }
  // Not yet reaped, the child keeps its number until the descriptor holds
  // it.
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) {
    kill(pid, SIGKILL);
    reply = RefusedReply("no decoding child could be started");
    return -1;
  }
  reply = ReadyReply();
  return process;
}

}  // namespace

int ServeDecodeRequests(int socket, const std::string& module_path) {
  ImageDecoderModule module({module_path});
  std::string why;
  const ChildDecoder decoder = LoadDecoder(module_path, why, module);
  const HelperReply ready = why.empty() ? ReadyReply() : RefusedReply(why);
  if (!SendPacket(socket, &ready, sizeof ready, {}) || decoder == nullptr) {
    return 1;
  }
  for (;;) {
    DecodeRequest request;
    int files[2];
    if (!ReceivePacket(socket, &request, sizeof request, files, -1)) break;
    ReapChildren(false);
    HelperReply reply;
    int process = -1;
    if (files[0] < 0 || files[1] < 0) {
      reply = RefusedReply("a request without its files");
    } else {
      process = StartChild(socket, request, files[0], files[1], decoder, reply);
    }
    for (int fd : files) {
      if (fd >= 0) close(fd);
    }
    const bool sent =
        process >= 0 ? SendPacket(socket, &reply, sizeof reply, {&process, 1})
                     : SendPacket(socket, &reply, sizeof reply, {});
    if (process >= 0) close(process);
    if (!sent) break;
  }
  ReapChildren(true);
  return 0;
}

}  // namespace vorplex
