// Menu choices H and I: the help and information screens.
#pragma once

namespace vorplex {

class Program;

void HelpScreen(Program& program);
void InformationScreen(Program& program);

}  // namespace vorplex
