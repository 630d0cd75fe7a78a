// Menu choice P: prints the built-in three-page manual.
#pragma once

namespace vorplex {

class Program;

void DocumentPrintout(Program& program);

}  // namespace vorplex
