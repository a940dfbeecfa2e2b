#include "textio/textio.h"

#include <gtest/gtest.h>

#include <string>

namespace quorle_cut {
namespace {

// A name in a message never carries a control byte that a terminal would
// act on; other bytes, those of Shift-JIS or UTF-8 names and the backslash
// of a Windows path included, stand as they are.
TEST(Quoted, ControlBytesAreEscapedAndNothingElse) {
  static const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"in.txt", "'in.txt'"},
      {"", "''"},
      {"a\tb\nc\rd", "'a\\tb\\nc\\rd'"},
      {"\x1b[2J", "'\\x1b[2J'"},
      {std::string("a\0b", 3), "'a\\x00b'"},
      {"\x01\x1f\x7f", "'\\x01\\x1f\\x7f'"},
      {"C:\\texts\\novel.txt", "'C:\\texts\\novel.txt'"},
      {"\x8A\x67\x92\xA3.txt", "'\x8A\x67\x92\xA3.txt'"},
      {"\xE7\xAB\xA0.txt \xff", "'\xE7\xAB\xA0.txt \xff'"},
      {"it's", "'it's'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote_name(c.name), c.shown) << c.shown;
  }
}

// A long name is shown cut short, with its length, so that a message stays
// small whatever the name.
TEST(Quoted, LongNamesAreCutShortWithTheirLength) {
  const std::string thousand(1000, 'a');
  EXPECT_EQ(quote_name(thousand), "'" + thousand + "'");
  EXPECT_EQ(quote_name(thousand + "b"), "'" + thousand + "'... (1001 bytes)");
  EXPECT_EQ(quote_name(std::string(999, 'a') + "\t\t"),
            "'" + std::string(999, 'a') + "\\t'... (1001 bytes)");
  EXPECT_EQ(quote_name(std::string(100 << 20, 'x')).size(),
            1000 + std::string("''... (104857600 bytes)").size());
}

}  // namespace
}  // namespace quorle_cut
