// The data folder as the commands use it: its numbered files, the error
// trap and the sort's pseudo-random source, with no screen at all.
#pragma once

#include <string>

#include "platform/files/host_files.h"
#include "shell/file_table.h"
#include "shell/pseudo_random.h"
#include "shell/traps.h"

namespace vorplex {

class CommandContext {
 public:
  // Arms the trap of the commands: a missing file at a delete is skipped
  // (as in the menu); every other error ends the step that is running
  // (StepQuit) and is kept for its message.
  explicit CommandContext(HostFiles& host);
  CommandContext(const CommandContext&) = delete;
  CommandContext& operator=(const CommandContext&) = delete;

  FileTable& files() { return files_; }
  Traps& traps() { return traps_; }
  PseudoRandom& random() { return random_; }
  // The error that ended the last step, and its one-line message.
  int error_number() const { return error_number_; }
  std::string ErrorText() const;
  // The same for a drive's path: what the error means for it, in words.
  std::string DriveErrorText() const;

 private:
  Traps traps_;
  FileTable files_;
  PseudoRandom random_;
  int error_number_ = 0;
};

}  // namespace vorplex
