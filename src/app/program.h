// The program as main starts it: with arguments one command of the command
// line; without, the menu program over the host's devices.
#pragma once

namespace vorplex {

class Program {
 public:
  Program(int argc, char** argv) : argc_(argc), argv_(argv) {}

  // Runs to the end; returns the exit status.
  int Run();

 private:
  // The menu program: the folder lock, the terminal in the locale's
  // character set, the printer and drives the environment names, then the
  // main menu until the end.
  int RunMenu();

  int argc_;
  char** argv_;
};

}  // namespace vorplex
