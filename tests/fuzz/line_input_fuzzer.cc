// Any typed line through the value rules, and any key sequence through the
// line editor: no crash, and a value never longer than a line can be.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/line_input.h"
#include "support/test_program.h"

using vorplex::ValueStatus;
using vorplex::testing::RunResult;
using vorplex::testing::TestProgram;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string text;
  if (vorplex::TextValue(bytes, text) == ValueStatus::kValid &&
      text.size() > bytes.size()) {
    std::abort();
  }
  int16_t number = 0;
  vorplex::IntegerValue(bytes, number);

  // The same bytes as keys: code 0 starts an extended key.
  TestProgram test;
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto code = static_cast<uint8_t>(bytes[i]);
    if (code == 0 && i + 1 < bytes.size()) {
      test.terminal.Press(vorplex::PcKey{0, static_cast<uint8_t>(bytes[++i])});
    } else {
      test.terminal.Press(vorplex::PcKey{code, 0});
    }
  }
  test.terminal.Press(vorplex::testing::keys::kEnter);
  std::string line;
  RunResult result = test.Run([&](vorplex::Session& program) {
    if (data[0] & 1) {
      line = vorplex::ReadLine(program, "PROMPT");
    } else {
      vorplex::ReadInteger(program, "PROMPT");
    }
  });
  if (result.kind == RunResult::kReturned && line.size() > 255) std::abort();
  return 0;
}
