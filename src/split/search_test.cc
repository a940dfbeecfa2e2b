#include "split/search.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support.h"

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
  quorle_cut_test::random_numbers random(7);
  for (int round = 0; round < 20000; ++round) {
    std::size_t letters = 2 + round % 3;
    auto word = [&](std::size_t most) {
      std::string s(random.below(most + 1), 'a');
      for (char& c : s) c = static_cast<char>('a' + random.below(letters));
      return s;
    };
    std::string keyword = word(10);
    if (keyword.empty()) continue;
    std::string text = word(60);
    two_way_finder finder(keyword);
    std::size_t want = text.find(keyword);
    ASSERT_EQ(finder.find(text), want) << keyword << " in " << text;
    std::size_t from = text.empty() ? 0 : random.below(text.size());
    ASSERT_EQ(finder.find(text, from), text.find(keyword, from))
        << keyword << " in " << text << " from " << from;
  }
}

// The finder's rule by the standard search: the first occurrence, except
// where a keyword that ends in CR stands before an LF.
std::size_t reference_find(std::string_view text, std::string_view keyword) {
  for (std::size_t at = text.find(keyword); at != std::string_view::npos;
       at = text.find(keyword, at + 1)) {
    std::size_t end = at + keyword.size();
    if (keyword.back() != '\r' || end == text.size() || text[end] != '\n') {
      return at;
    }
  }
  return std::string_view::npos;
}

TEST(KeywordFinder, Cases) {
  const std::string bees(5000, 'b');
  std::string crlf_lines;
  for (int i = 0; i < 2000; ++i) crlf_lines += "b\r\n";
  static const struct {
    const char* label;
    std::string keyword;
    std::string text;
  } cases[] = {
      {"one byte", "K", "abKcK"},
      {"one byte, absent", "K", "abc"},
      {"one byte at the very end", "K", "abcK"},
      {"lone CR", "\r", "a\r\nb\rc"},
      {"periodic", "abab", "abaabababab"},
      {"periodic, one byte", "aaaa", "aaabaaabaaaa"},
      {"rare byte first", "Qxxxx", "xQxxxQxxxxx"},
      {"rare byte last", "xxxxQ", "xxQxxxQxxxxQ"},
      {"rare byte first, near misses", "Qab", "QaQaQaQab"},
      {"rare byte last, near misses", "abQ", "aQbQabQ"},
      {"longer than the text", "abcdef", "abc"},
      {"as long as the text", "abc", "abc"},
      {"ends in CR before an LF", "KEY\r", "KEY\r\nKEY\rx"},
      {"ends in CR at the end of the text", "KEY\r", "aKEY\r\nKEY\r"},
      {"ends in CR, every one before an LF", "KEY\r", "KEY\r\nKEY\r\n"},
      {"NUL bytes", std::string("\0b", 2), std::string("a\0\0b", 4)},
      {"high bytes", "\xff\x80", "a\x80\xff\x80"},
      // Near misses at every byte: the two-way search takes over.
      {"31 bytes, near misses", std::string(30, 'b') + "a", bees + "a"},
      {"31 bytes, near misses, absent", std::string(30, 'b') + "a", bees},
      {"ends in CR, near misses before LFs", "b\r", crlf_lines + "b\rx"},
      {"ends in CR, near misses, absent", "b\r", crlf_lines},
      {"long, near misses", bees.substr(0, 300) + "a" + bees.substr(0, 300),
       bees + "a" + bees},
  };
  for (const auto& c : cases) {
    keyword_finder finder(c.keyword);
    EXPECT_EQ(finder.find(c.text), reference_find(c.text, c.keyword))
        << c.label;
  }
}

// Against the standard search, on small alphabets where periodic keywords
// and near misses are common, with texts long enough for the two-way
// search to take over. One finder serves many texts, as in a run.
TEST(KeywordFinder, AgreesWithTheStandardSearch) {
  static const char* const alphabets[] = {"ab", "abc", "ab\r\n", "b\r\n"};
  quorle_cut_test::random_numbers random(11);
  for (int round = 0; round < 400; ++round) {
    const std::string letters = alphabets[round % 4];
    auto word = [&](std::size_t most, bool lf) {
      std::string s(random.below(most + 1), 'a');
      for (char& c : s) {
        do {
          c = letters[random.below(letters.size())];
        } while (!lf && c == '\n');
      }
      return s;
    };
    std::string keyword = word(40, false);
    if (keyword.empty()) continue;
    keyword_finder finder(keyword);
    for (int text_round = 0; text_round < 10; ++text_round) {
      std::string text = word(text_round % 2 == 0 ? 100 : 8000, true);
      ASSERT_EQ(finder.find(text), reference_find(text, keyword))
          << "keyword " << keyword << " in " << text;
    }
  }
}

// The occurrence at every place after a run of near misses, so that it
// falls at every place before, at and after the two-way search takes over.
TEST(KeywordFinder, FindsTheKeywordAfterAnyNumberOfNearMisses) {
  static const char* const keywords[] = {
      "bbba", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbba", "b\r", "bbbbbbbbbbbbbbbbb\r"};
  for (const std::string keyword : keywords) {
    keyword_finder finder(keyword);
    std::string near_misses;
    for (int n = 0; n < 1500; ++n) {
      near_misses += keyword.back() == '\r' ? "b\r\n" : "b";
      std::string text = near_misses + keyword + "b";
      ASSERT_EQ(finder.find(text), reference_find(text, keyword))
          << keyword << " after " << n << " near misses";
    }
  }
}

// Quadratic for a scan-and-compare search that never gave way: each of the
// 4 MiB positions would compare 64 KiB. The two-way search alone, and the
// keyword finder's scan that must give way to it.
TEST(Search, NearMissesStayFast) {
  std::string keyword(64 * 1024, 'a');
  keyword.back() = 'b';
  std::string text(4 * 1024 * 1024, 'a');
  const two_way_finder two_way(keyword);
  const keyword_finder scan(keyword);
  EXPECT_EQ(two_way.find(text), std::string::npos);
  EXPECT_EQ(scan.find(text), std::string::npos);
  text += "b";
  EXPECT_EQ(two_way.find(text), text.size() - keyword.size());
  EXPECT_EQ(scan.find(text), text.size() - keyword.size());
}

// A 256 KiB keyword that nearly matches at every 16th byte of a 16 MiB
// line: each compare there runs most of the keyword's length before it
// fails, so the scan must count what those compares cost and give way to
// the two-way search, or the cut would compare 256 KiB at every 16th byte.
// The line goes to the finder in windows, as the cut's reads hand it over,
// and its compares are held to a linear bound after each one, so that a
// finder that never gives way fails at the first window, not minutes later.
TEST(KeywordFinder, LongNearMatchesKeepTheComparesLinear) {
  const std::string unit = std::string(15, 'x') + "Q";
  std::string keyword;
  while (keyword.size() < 256 * 1024) keyword += unit;
  keyword[keyword.size() - 2] = 'y';  // the one byte that differs
  std::string line;
  while (line.size() < 16 * 1024 * 1024) line += unit;
  line += keyword;
  keyword_finder finder(keyword);
  const std::string_view text = line;
  const std::size_t window = 2 * keyword.size();
  std::size_t handed = 0;  // bytes handed to the finder, overlaps included
  for (std::size_t at = 0;; at += window - (keyword.size() - 1)) {
    const std::string_view part = text.substr(at, window);
    const std::size_t found = finder.find(part);
    handed += part.size();
    // The scan gives way once its compares cost 4 bytes for each byte it
    // went over (after a head start, and one compare may run past that);
    // the two-way search compares at most 2 for each.
    ASSERT_LE(finder.compared(), 8 * handed) << "after " << handed << " bytes";
    if (found != std::string_view::npos) {
      EXPECT_EQ(at + found, line.size() - keyword.size());
      break;
    }
    ASSERT_LT(at + window, line.size()) << "the keyword at the end is missed";
  }
}

}  // namespace
}  // namespace quorle_cut
