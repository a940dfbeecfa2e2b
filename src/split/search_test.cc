#include "split/search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quorle_cut {
namespace {

TEST(TwoWayFinder, Cases) {
  static const struct {
    std::string keyword;
    std::string text;
    std::size_t at;
  } cases[] = {
      {"KEY", "abcKEYdef", 3},
      {"KEY", "KEY", 0},
      {"KEY", "KE", std::string::npos},
      {"KEY", "KEKEY", 2},
      {"aab", "aaab", 1},
      {"abab", "abaabab", 3},
      {std::string("\0b", 2), std::string("a\0\0b", 4), 2},
      {"\xff\x80", "a\x80\xff\x80", 2},
  };
  for (const auto& c : cases) {
    two_way_finder finder(c.keyword);
    EXPECT_EQ(finder.find(c.text), c.at) << c.keyword << " in " << c.text;
  }
}

// Against the standard search, on small alphabets where periodic
// keywords and near misses are common.
TEST(TwoWayFinder, AgreesWithTheStandardSearch) {
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    int letters = 2 + round % 3;
    auto word = [&](std::size_t most) {
      std::string s(random() % (most + 1), 'a');
      for (char& c : s) c = static_cast<char>('a' + random() % letters);
      return s;
    };
    std::string keyword = word(10);
    if (keyword.empty()) continue;
    std::string text = word(60);
    two_way_finder finder(keyword);
    std::size_t want = text.find(keyword);
    ASSERT_EQ(finder.find(text), want) << keyword << " in " << text;
    std::size_t from = text.empty() ? 0 : random() % text.size();
    ASSERT_EQ(finder.find(text, from), text.find(keyword, from))
        << keyword << " in " << text << " from " << from;
  }
}

TEST(TwoWayFinder, NearMissesStayFast) {
  // Quadratic for a scan-and-compare search: each of the 4 MiB positions
  // would compare 64 KiB.
  std::string keyword(64 * 1024, 'a');
  keyword.back() = 'b';
  std::string text(4 * 1024 * 1024, 'a');
  two_way_finder finder(keyword);
  EXPECT_EQ(finder.find(text), std::string::npos);
  text += "b";
  EXPECT_EQ(finder.find(text), text.size() - keyword.size());
}

}  // namespace
}  // namespace quorle_cut
