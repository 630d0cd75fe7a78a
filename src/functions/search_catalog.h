// Menu function 1: lists every record whose description, disk number or name holds a text.
#pragma once

namespace vorplex {

class Program;

void SearchCatalog(Program& program);

}  // namespace vorplex
