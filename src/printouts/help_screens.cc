#include "printouts/help_screens.h"

namespace vorplex {

void HelpScreen(Program& program) { (void)program; }

void InformationScreen(Program& program) { (void)program; }

}  // namespace vorplex
