// Menu choices H and I: the help and information screens.
#pragma once

namespace vorplex {

class Program;

// The maker's signature on row 22 from column 40; its fifth character is
// the heart.
inline constexpr char kSignatureText[] = "Luv,\x03Quennick";

void HelpScreen(Program& program);
void InformationScreen(Program& program);

}  // namespace vorplex
