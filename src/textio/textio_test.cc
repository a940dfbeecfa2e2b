#include "textio/textio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace quorle_cut {
namespace {

// The one line-end rule: a CR belongs to a line end only with its LF, and no
// block ends between the two, wherever the block would end.
TEST(LineEnd, ABlockNeverEndsBetweenACrAndItsLf) {
  static const struct {
    std::string_view text;
    std::size_t end;
    bool more;
    std::size_t block_end;
  } cases[] = {
      {"ab\r\ncd", 3, false, 2},  // between CR and LF: before the CR
      {"ab\r\ncd", 4, false, 4},  // after the pair
      {"ab\r\ncd", 2, false, 2},  // before the pair
      {"ab\rcd", 3, false, 3},    // a lone CR is a character
      {"ab\r", 3, true, 2},       // the LF may come in the next read
      {"ab\r", 3, false, 3},      // nothing follows: the CR is a character
      {"\r\n", 1, false, 0},      // the pair comes first
      {"ab", 0, true, 0},        {"a\n", 2, true, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(block_end(c.text, c.end, c.more), c.block_end)
        << testing::PrintToString(std::string(c.text)) << " at " << c.end;
  }
  const std::string_view text = "a\r\nb\nc\rd\r";
  const bool in_end[] = {false, true,  true,  false, true,
                         false, false, false, false};
  for (std::size_t i = 0; i < text.size(); ++i) {
    EXPECT_EQ(in_line_end(text, i), in_end[i]) << i;
  }
  EXPECT_EQ(line_end_begin(text, 2), 1u);  // CR LF
  EXPECT_EQ(line_end_begin(text, 4), 4u);  // LF alone
}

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
      // A ' as GNU tools show it: in double quotes, unless the name holds
      // what a shell takes as special there.
      {"it's", "\"it's\""},
      {"What's new.txt", "\"What's new.txt\""},
      {"a'b\"c", "'a'\\''b\"c'"},
      {"it's $HOME", "'it'\\''s $HOME'"},
      {"d\\it's", "'d\\it'\\''s'"},
      {"'", "\"'\""},
      {"\"", "'\"'"},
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

// The bytes in the largest unit that keeps them at 1 or more, a percentage
// only where the size is known, rounded down so that 100% is all of it.
TEST(Progress, TextTellsBytesPercentAndPieces) {
  constexpr std::uint64_t kMiB = 1 << 20;
  static const struct {
    std::uint64_t read, size;
    std::int64_t pieces;
    const char* text;
  } cases[] = {
      {0, 0, 0, "0 bytes read, 0 pieces"},
      {1, 0, 1, "1 byte read, 1 piece"},
      {1023, 0, 2, "1023 bytes read, 2 pieces"},
      {1536, 0, 2, "1.5 KiB read, 2 pieces"},
      {50 * kMiB, 200 * kMiB, 3, "50.0 MiB of 200.0 MiB read (25%), 3 pieces"},
      {10240 * kMiB - 1, 10240 * kMiB, 1000000,
       "10.0 GiB of 10.0 GiB read (99%), 1000000 pieces"},
      {10240 * kMiB, 10240 * kMiB, 7,
       "10.0 GiB of 10.0 GiB read (100%), 7 pieces"},
      {UINT64_MAX, UINT64_MAX, 1, "16.0 EiB of 16.0 EiB read (100%), 1 piece"},
  };
  for (const auto& c : cases) {
    run_progress at;
    at.read = c.read;
    at.size = c.size;
    at.pieces = c.pieces;
    EXPECT_EQ(progress_text(at), c.text) << c.read << " of " << c.size;
  }
}

}  // namespace
}  // namespace quorle_cut
