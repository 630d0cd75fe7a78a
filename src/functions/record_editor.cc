#include "functions/record_editor.h"

namespace vorplex {

void RecordEditor(Program& program) { (void)program; }

}  // namespace vorplex
