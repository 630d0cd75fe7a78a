// Descriptors 0, 1 and 2 kept away from the data files: each one that is
// closed when the program starts is opened on /dev/null, so that no file
// the program opens later can become its standard input, output or error.
#pragma once

namespace vorplex {

// False when a closed standard descriptor could not be filled; the program
// must then open no data file.
bool ReserveStandardDescriptors();

}  // namespace vorplex
