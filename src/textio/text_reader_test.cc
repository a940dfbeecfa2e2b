#include "textio/text_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support.h"
#include "textio/memory_platform.h"

namespace quorle_cut {
namespace {

const std::vector<std::size_t> kBlocks =
    quorle_cut_test::block_sizes(kFileBlock);

// Reads the whole file as the settings loader does, line by line with
// read_until and read_char, and records each text and the flags after it.
std::string read_lines(memory_platform& os, std::size_t block) {
  text_reader reader(block);
  reader.open(os, "f");
  std::string log;
  for (int i = 0; i < 10 && !reader.failed(); ++i) {
    std::string text = "junk";
    reader.read_until(&text, kLf);
    log += "[" + text + "]";
    if (reader.at_end()) log += "E";
    if (reader.failed()) log += "F";
    reader.read_char();
    if (reader.failed()) log += "f";
  }
  return log;
}

TEST(TextReader, LinesAndFlagsWhateverTheBlockSize) {
  static const struct {
    const char* label;
    std::string data;
    std::string log;
  } cases[] = {
      {"LF lines", "a\n\nb\n", "[a][][b][]EFf"},
      {"CR LF lines", "a\r\n\r\nb\r\n", "[a][][b][]EFf"},
      {"no line end at the end", "a\nb", "[a][b]Ef"},
      {"ends in CR", "a\r", "[a\r]Ef"},
      {"lone CR inside", "a\rb\r\r\n", "[a\rb\r][]EFf"},
      {"Ctrl-Z ends the input",
       "a\nb\x1a"
       "c\nd\n",
       "[a][b]Ef"},
      {"CR before Ctrl-Z", "a\r\x1a\n", "[a\r]Ef"},
      {"empty file", "", "[]EFf"},
      {"NUL is a character", std::string("a\0b\n", 4),
       std::string("[a\0b][]EFf", 10)},
  };
  for (const auto& c : cases) {
    for (std::size_t block : kBlocks) {
      memory_platform os;
      os.files["f"] = c.data;
      EXPECT_EQ(read_lines(os, block), c.log) << c.label << ", block " << block;
    }
  }
}

TEST(TextReader, ReadUntilOtherDelimiterKeepsLineEnds) {
  memory_platform os;
  os.files["f"] = "head\r\ner%foot";
  text_reader reader(3);
  reader.open(os, "f");
  std::string text;
  reader.read_until(&text, '%');
  EXPECT_EQ(text, "head\ner");
  reader.read_char();
  reader.read_until(&text, '%');
  EXPECT_EQ(text, "foot");
  EXPECT_TRUE(reader.at_end());
  EXPECT_FALSE(reader.failed());
  reader.read_until(&text, '%');
  EXPECT_EQ(text, "");
  EXPECT_TRUE(reader.failed());
}

// Block by block, as the cut reads: in text mode CR LF comes out as LF; as
// read, the bytes stand but no block ends between a CR and its LF. Either
// way the input ends at a Ctrl-Z.
TEST(TextReader, BlocksInEachMode) {
  static const struct {
    line_ends mode;
    std::string raw;
    std::string text;
  } cases[] = {
      {line_ends::kTranslate, "a\r\nb\r\n", "a\nb\n"},
      {line_ends::kTranslate, "\r\r\n\r", "\r\n\r"},
      {line_ends::kTranslate, "x\r\ny\x1a\r\nz", "x\ny"},
      {line_ends::kTranslate, "\x1a", ""},
      {line_ends::kTranslate, std::string(1000, '\r') + "\n",
       std::string(999, '\r') + "\n"},
      {line_ends::kAsRead, "a\r\nb\r\n", "a\r\nb\r\n"},
      {line_ends::kAsRead, "\r\r\n\r", "\r\r\n\r"},
      {line_ends::kAsRead, "x\r\ny\x1a\r\nz", "x\r\ny"},
      {line_ends::kAsRead, "a\r\x1a\n", "a\r"},
      {line_ends::kAsRead, std::string(1000, '\r') + "\n",
       std::string(1000, '\r') + "\n"},
  };
  for (const auto& c : cases) {
    const char* mode = c.mode == line_ends::kAsRead ? "as read" : "translated";
    for (std::size_t block : kBlocks) {
      memory_platform os;
      os.files["f"] = c.raw;
      os.read_chunk = 7;  // the system may hand out less than asked
      text_reader reader(block, c.mode);
      reader.open(os, "f");
      std::string text;
      while (reader.more()) {
        std::string_view v = reader.view();
        bool parted = !text.empty() && text.back() == '\r' && v[0] == '\n';
        EXPECT_FALSE(c.mode == line_ends::kAsRead && parted)
            << mode << ": a CR LF parted at " << text.size() << ", block "
            << block;
        text += std::string(v);
        reader.consume(v.size());
      }
      EXPECT_EQ(text, c.text) << mode << ", block " << block;
      EXPECT_TRUE(reader.at_end());
      if (block > 7 && c.raw.size() > 7) {
        EXPECT_GT(os.short_reads, 0u) << mode << ", block " << block;
      }
    }
  }
}

// Hands out the bytes of a text and records how many each read asked for.
class recording_source : public byte_source {
 public:
  explicit recording_source(std::string data) : data_(std::move(data)) {}
  bool read(char* data, std::size_t size, std::size_t* got,
            os_error*) override {
    asked.push_back(size);
    *got = std::min(size, data_.size() - at_);
    data_.copy(data, *got, at_);
    at_ += *got;
    return true;
  }
  std::vector<std::size_t> asked;

 private:
  std::string data_;
  std::size_t at_ = 0;
};

// A Ctrl-Z before the last byte is noted with its offset in the file and
// the bytes after it, whatever the block and a CR held back before it; one
// that ends the file is not. Input that is not a regular file tells no size:
// what followed the Ctrl-Z in its read shows that some of it is lost.
TEST(TextReader, ACtrlZBeforeTheEndIsNoted) {
  const std::string note = "'f' ends at a Ctrl-Z at byte ";
  static const struct {
    std::string raw;
    std::string noted;  // after `note`
  } cases[] = {
      {"x\r\ny\x1a\r\nz", "4; the 3 bytes after it are not cut"},
      {"a\r\x1a\n", "2; the byte after it is not cut"},
      {"\x1a" + std::string(300, 'z'), "0; the 300 bytes after it are not cut"},
      {"a\r\n\x1a", ""},
      {"a\r\n", ""},
      {"\x1a", ""},
  };
  for (const auto& c : cases) {
    for (std::size_t block : kBlocks) {
      memory_platform os;
      os.files["f"] = c.raw;
      text_reader reader(block, line_ends::kAsRead);
      reader.open(os, "f");
      while (reader.more()) reader.consume(reader.view().size());
      EXPECT_EQ(reader.ctrl_z_note("cut"),
                c.noted.empty() ? "" : note + c.noted)
          << quorle_cut_test::crlf_to_lf(c.raw) << ", block " << block;
    }
  }
  memory_platform os;
  os.standard_input_data = "a\r\n\x1a\r\nb";
  text_reader piped;
  piped.attach(os.standard_input(), "'f'");
  while (piped.more()) piped.consume(piped.view().size());
  EXPECT_EQ(piped.ctrl_z_note("cut"), note + "3; the rest is not cut");
}

// A caller that keeps what it has read (as the cut keeps the start of a
// long keyword) makes every read take at least twice as much, so that
// moving the kept characters costs at most half a copy of what is read.
TEST(TextReader, ReadsAtLeastTwiceWhatIsKept) {
  const std::string data(100000, 'x');
  for (std::size_t kept :
       {std::size_t{0}, std::size_t{1000}, std::size_t{100000}}) {
    recording_source source(data);
    text_reader reader(16, line_ends::kAsRead, kept);
    reader.attach(source, "x");
    std::vector<std::size_t> held;
    for (;;) {
      held.push_back(reader.view().size());
      if (!reader.more()) break;
      // Keep the last 1000 characters at most, as a 1001-byte keyword would.
      std::size_t view = reader.view().size();
      reader.consume(view - std::min<std::size_t>(view, 1000));
    }
    EXPECT_EQ(reader.view(), data.substr(data.size() - 1000)) << kept;
    for (std::size_t i = 0; i < source.asked.size(); ++i) {
      EXPECT_EQ(source.asked[i], std::max<std::size_t>(16, 2 * held[i]))
          << "read " << i << ", kept " << kept;
    }
  }
}

TEST(TextReader, ReadErrorEndsTheInputAndIsKept) {
  memory_platform os;
  os.files["in.txt"] = "abc\ndef\n";
  os.fault["in.txt"].read_fails_after = 5;
  text_reader reader(2);
  reader.open(os, "in.txt");
  std::string text;
  reader.read_until(&text, kLf);
  reader.read_char();
  reader.read_until(&text, kLf);
  EXPECT_EQ(text, "d");
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(reader.error().message(),
            "cannot read 'in.txt': Input/output error");
}

// A regular file is judged by what the system tells of it at the open and
// after the last read (its size and times), as tar judges it: one that
// another program truncated, rewrote or appended to meanwhile is told once
// it has been read, and what was read stays read. A rewrite at the same size
// shows by either time: its change time where `touch -d` has set the
// modification time back, its modification time on a volume that keeps no
// change time (FAT). A file that grows is cut as it was at the open. A size
// that is not the size of the bytes (0 for a /proc file, 4096 for a /sys
// file) is no change, nor is a Ctrl-Z that ends the input before the end of
// the file.
TEST(TextReader, AFileThatChangedWhileItWasReadIsTold) {
  constexpr std::size_t kNever = memory_platform::kNever;
  static const struct {
    const char* label;
    const char* data;
    std::size_t opened_size;
    bool changed;
    const char* text;
    const char* error;
    std::int64_t modified_by = 1;  // what the rewrite did to the time
    bool no_change_time = false;   // on a volume that keeps none
  } cases[] = {
      {"truncated", "abcde", 10, true, "abcde",
       "cannot read 'in.txt': it changed while it was read (10 bytes when "
       "opened, 5 read)"},
      {"appended to", "abcdef", 3, true, "abc",
       "cannot read 'in.txt': it changed while it was read (3 bytes when "
       "opened, 3 read)"},
      {"truncated and grown back to its size", "abcde", kNever, true, "abcde",
       "cannot read 'in.txt': it changed while it was read (5 bytes when "
       "opened, 5 read)"},
      {"a /proc file that changed", "abcde", 0, true, "abcde",
       "cannot read 'in.txt': it changed while it was read (0 bytes when "
       "opened, 5 read)"},
      {"rewritten at its size, its modification time set back", "abcde", kNever,
       true, "abcde",
       "cannot read 'in.txt': it changed while it was read (5 bytes when "
       "opened, 5 read)",
       -86400},
      {"rewritten at its size, its modification time set back as it was",
       "abcde", kNever, true, "abcde",
       "cannot read 'in.txt': it changed while it was read (5 bytes when "
       "opened, 5 read)",
       0},
      {"rewritten at its size on a volume without change times", "abcde",
       kNever, true, "abcde",
       "cannot read 'in.txt': it changed while it was read (5 bytes when "
       "opened, 5 read)",
       -86400, true},
      {"unchanged", "abcde", kNever, false, "abcde", ""},
      {"unchanged on a volume without change times", "abcde", kNever, false,
       "abcde", "", 1, true},
      {"a /proc file, size 0", "abcde", 0, false, "abcde", ""},
      {"a /sys file, size 4096", "abcde", 4096, false, "abcde", ""},
      {"a Ctrl-Z",
       "ab\x1a"
       "cde",
       kNever, false, "ab", ""},
  };
  for (const auto& c : cases) {
    for (std::size_t block : {std::size_t{2}, kFileBlock}) {
      memory_platform os;
      os.files["in.txt"] = c.data;
      os.fault["in.txt"].opened_size = c.opened_size;
      os.fault["in.txt"].changed_while_read = c.changed;
      os.fault["in.txt"].modified_by = c.modified_by;
      os.fault["in.txt"].no_change_time = c.no_change_time;
      text_reader reader(block);
      reader.open(os, "in.txt");
      std::string text;
      reader.read_until(&text, kLf);
      EXPECT_TRUE(reader.at_end()) << c.label;
      EXPECT_EQ(text, c.text) << c.label << ", block " << block;
      const stream_failure& failed = reader.error();
      EXPECT_EQ(failed.empty() ? "" : failed.message(), c.error)
          << c.label << ", block " << block;
    }
  }
}

TEST(TextReader, OpenFailures) {
  memory_platform os;
  os.files[std::string("a", 1)] = "x";
  text_reader missing;
  missing.open(os, "nope");
  EXPECT_TRUE(missing.failed());
  EXPECT_TRUE(missing.not_found());
  EXPECT_EQ(missing.error().message(),
            "cannot open 'nope': No such file or directory");
  std::string text = "junk";
  missing.read_until(&text, kLf);
  EXPECT_EQ(text, "");

  // A NUL byte never cuts a name short to name another file.
  text_reader nul;
  nul.open(os, std::string("a\0b", 3));
  EXPECT_TRUE(nul.failed());
  EXPECT_FALSE(nul.not_found());
  EXPECT_EQ(nul.error().message(),
            "cannot open 'a\\x00b': the name holds a NUL byte");
}

}  // namespace
}  // namespace quorle_cut
