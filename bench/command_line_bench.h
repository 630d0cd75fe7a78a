// Benchmarks of the command line beside the shell tools a user would
// compare it with; each run times both and reports their ratio.
#pragma once

namespace vorplex::bench {

// vorplex add of 300 images of 224 files into 32,767 records beside mdir of
// the same images; vorplex find of 1,000,000 records beside grep -c -a -F;
// vorplex list --format=csv of 1,000,000 records beside cat, both to
// /dev/null and both to a file.
void RegisterCommandLineBenchmarks();

}  // namespace vorplex::bench
