/*
 * Both functions accept the program object and do nothing with it.
 */
#include "functions/add_or_update_disk.h"

namespace vorplex {

void PurgeDiskEntries(Program& program) { (void)program; }

void ScanDiskette(Program& program) { (void)program; }

}  // namespace vorplex
