#include "catalog/find_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace vorplex::testing {
namespace {

TEST(FindText, EveryPathFindsWhatStringFindFinds) {
  // Bytes of a small alphabet, so that texts of up to a dozen bytes are
  // found often, at every place of a block, near its end and not at all;
  // of a large one, so that long stretches hold no candidate at all.
  std::mt19937 random(7);
  for (int round = 0; round < 6000; ++round) {
    const size_t size = random() % (round % 2 == 0 ? 700 : 3000);
    const int letters =
        round % 2 == 0 ? 2 + static_cast<int>(random() % 4) : 200;
    std::string bytes(size, ' ');
    for (char& byte : bytes) byte = static_cast<char>('a' + random() % letters);
    std::string text(1 + random() % 12, ' ');
    for (char& byte : text) byte = static_cast<char>('a' + random() % letters);
    // Where hits are rare, the text is put at a random place.
    if (letters > 26 && text.size() <= size && random() % 2 == 0) {
      bytes.replace(random() % (size - text.size() + 1), text.size(), text);
    }
    const size_t from = size == 0 ? 0 : random() % (size + 1);
    const size_t want = std::string_view(bytes).find(text, from);
    for (VectorPath path :
         {VectorPath::kPlain, VectorPath::kSse2, VectorPath::kWide}) {
      if (path > WidestPath()) continue;
      ASSERT_EQ(FindText(bytes, text, from, path), want)
          << "\"" << text << "\" from " << from << " in \"" << bytes
          << "\" by path " << static_cast<int>(path);
    }
  }
}

}  // namespace
}  // namespace vorplex::testing
