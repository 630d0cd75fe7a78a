// Benchmarks of the commands that show the facts beside the catalogue, each
// beside sqlite3 printing the same rows, and of the database's size.
#pragma once

namespace vorplex::bench {

// vorplex disks of 32,767 disks and vorplex list --long of 1,000,000
// records, each beside sqlite3 -csv of the same rows; vorplex duplicates
// --content over 1,000,000 files; the database's size beside the
// catalogue's.
void RegisterFactsBenchmarks();

}  // namespace vorplex::bench
