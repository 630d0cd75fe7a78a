// Program entry.
#include "app/program.h"

// The result of Run becomes the exit status of the process.
int main(int argc, char** argv) { return vorplex::Program(argc, argv).Run(); }
