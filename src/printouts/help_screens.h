// Menu choices H and I: the help and information screens.
#pragma once

namespace vorplex {

class Session;

// The maker's signature on row 22 from column 40; its fifth character is
// the heart.
inline constexpr char kSignatureText[] = "Luv,\x03Quennick";

void HelpScreen(Session& program);
void InformationScreen(Session& program);

}  // namespace vorplex
