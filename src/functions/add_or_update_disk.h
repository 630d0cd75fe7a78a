// Menu function 2: removes a diskette's records, then catalogues the files in its root directory.
#pragma once

namespace vorplex {

class Program;

void PurgeDiskEntries(Program& program);
void ScanDiskette(Program& program);

}  // namespace vorplex
