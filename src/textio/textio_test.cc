#include "textio/textio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textio/memory_platform.h"

namespace quorle_cut {
namespace {

// Block sizes that put buffer boundaries everywhere, and the real one.
const std::size_t kBlocks[] = {1, 2, 3, 5, 8, 64, kFileBlock};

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
      {"Ctrl-Z ends the input", "a\nb\x1a" "c\nd\n", "[a][b]Ef"},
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

TEST(TextReader, BlockViewGivesTheTranslatedText) {
  static const struct {
    std::string raw;
    std::string text;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"\r\r\n\r", "\r\n\r"},
      {"x\r\ny\x1a\r\nz", "x\ny"},
      {"\x1a", ""},
      {std::string(1000, '\r') + "\n", std::string(999, '\r') + "\n"},
  };
  for (const auto& c : cases) {
    for (std::size_t block : kBlocks) {
      memory_platform os;
      os.files["f"] = c.raw;
      os.read_chunk = 7;  // the system may hand out less than asked
      text_reader reader(block);
      reader.open(os, "f");
      std::string text;
      while (reader.more()) {
        text += std::string(reader.view());
        reader.consume(reader.view().size());
      }
      EXPECT_EQ(text, c.text) << "block " << block;
      EXPECT_TRUE(reader.at_end());
    }
  }
}

TEST(TextReader, AsReadGivesTheBytesAndNeverEndsABlockInsideCrLf) {
  static const struct {
    std::string raw;
    std::string text;
  } cases[] = {
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"\r\r\n\r", "\r\r\n\r"},
      {"x\r\ny\x1a\r\nz", "x\r\ny"},
      {"a\r\x1a\n", "a\r"},
      {std::string(1000, '\r') + "\n", std::string(1000, '\r') + "\n"},
  };
  for (const auto& c : cases) {
    for (std::size_t block : kBlocks) {
      memory_platform os;
      os.files["f"] = c.raw;
      os.read_chunk = 7;
      text_reader reader(block, line_ends::kAsRead);
      reader.open(os, "f");
      std::string text;
      while (reader.more()) {
        std::string_view v = reader.view();
        EXPECT_FALSE(!text.empty() && text.back() == '\r' && v[0] == '\n')
            << "a CR LF parted at " << text.size() << ", block " << block;
        text += std::string(v);
        reader.consume(v.size());
      }
      EXPECT_EQ(text, c.text) << "block " << block;
    }
  }
}

TEST(TextReader, ReadErrorEndsTheInputAndIsKept) {
  memory_platform os;
  os.files["in.txt"] = "abc\ndef\n";
  os.read_fails_after["in.txt"] = 5;
  text_reader reader(2);
  reader.open(os, "in.txt");
  std::string text;
  reader.read_until(&text, kLf);
  reader.read_char();
  reader.read_until(&text, kLf);
  EXPECT_EQ(text, "d");
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(reader.error(), "cannot read 'in.txt': Input/output error");
}

TEST(TextReader, OpenFailures) {
  memory_platform os;
  os.files[std::string("a", 1)] = "x";
  text_reader missing;
  missing.open(os, "nope");
  EXPECT_TRUE(missing.failed());
  EXPECT_TRUE(missing.not_found());
  EXPECT_EQ(missing.error(), "cannot open 'nope': No such file or directory");
  std::string text = "junk";
  missing.read_until(&text, kLf);
  EXPECT_EQ(text, "");

  // A NUL byte never cuts a name short to name another file.
  text_reader nul;
  nul.open(os, std::string("a\0b", 3));
  EXPECT_TRUE(nul.failed());
  EXPECT_FALSE(nul.not_found());
  EXPECT_EQ(nul.error(),
            std::string("cannot open 'a\0b': the name holds a NUL byte", 44));
}

TEST(TextWriter, LineEndsBecomeCrLfAndNothingIsAdded) {
  for (std::size_t block : kBlocks) {
    memory_platform os;
    text_writer writer(block);
    writer.open(os, "out");
    writer.write_text("=== begin ===\nsecond\n");
    writer.write_plain("a\rb");
    writer.write_number(-42);
    writer.close();
    EXPECT_EQ(os.files["out"], "=== begin ===\r\nsecond\r\na\rb-42")
        << "block " << block;
    EXPECT_FALSE(writer.failed());
    EXPECT_EQ(writer.error(), "");
  }
}

TEST(TextWriter, WriteJoinedDropsLineEndsWhateverTheBufferSize) {
  std::string lines, want;
  for (int i = 0; i < 60; ++i) {
    std::string line(static_cast<std::size_t>(i % 23),
                     static_cast<char>('a' + i % 26));
    lines += line + (i % 3 == 0 ? "\n" : "\r\n");
    want += line;
  }
  for (std::size_t block : kBlocks) {
    memory_platform os;
    text_writer writer(block);
    writer.open(os, "out");
    writer.write_text("<\n");
    writer.write_joined("ab\r\ncd\r\n\r\nx\ry\r\n");
    writer.write_joined("z\r");
    writer.write_joined(lines);
    writer.close();
    EXPECT_EQ(os.files["out"], "<\r\nabcdx\ryz\r" + want) << "block " << block;
  }
}

TEST(TextWriter, FailedCreateTouchesNothing) {
  memory_platform os;
  os.files["out"] = "old";
  os.create_fails["out"] = "Permission denied";
  text_writer writer;
  writer.open(os, "out");
  EXPECT_TRUE(writer.failed());
  writer.write_text("new");
  writer.close();
  EXPECT_EQ(os.files["out"], "old");
  EXPECT_EQ(writer.error(), "cannot create 'out': Permission denied");

  writer.open(os, "fresh");
  EXPECT_FALSE(writer.failed());
  writer.close();
  EXPECT_EQ(os.files.count("fresh"), 1u);
}

TEST(TextWriter, WriteTakenInPartSetsFailedAndBad) {
  for (std::size_t block : {std::size_t{1}, std::size_t{4}, kFileBlock}) {
    memory_platform os;
    os.write_limit["out"] = 5;
    text_writer writer(block);
    writer.open(os, "out");
    writer.write_text("abc\ndef");
    writer.close();
    EXPECT_TRUE(writer.failed());
    EXPECT_EQ(os.files["out"], "abc\r\n");
    EXPECT_EQ(writer.error(), "cannot write 'out': No space left on device");
  }
}

TEST(TextWriter, NeverEmptiesTheFileToKeep) {
  memory_platform os;
  os.files["in.txt"] = "precious";
  os.same_file["./in.txt"] = "in.txt";
  text_reader input;
  input.open(os, "in.txt");
  text_writer writer;
  writer.open(os, "./in.txt", &input.id());
  writer.write_text("x");
  writer.close();
  EXPECT_EQ(os.files["in.txt"], "precious");
  EXPECT_EQ(writer.error(), "cannot create './in.txt': it is the input file");
}

TEST(Console, ConsoleOutWaitsForEndLineFlushOrExit) {
  memory_platform os;
  console con(os);
  con.console_out.write_text("start");
  EXPECT_EQ(os.standard_output_data, "");
  con.console_out.end_line();
  EXPECT_EQ(os.standard_output_data, "start\r\n");
  con.console_out.write_text(std::string(600, 'x'));
  EXPECT_EQ(os.standard_output_data.size(), 7u + 600u);  // more than fits
}

TEST(Console, PromptsReachAPipeAfterTheReport) {
  memory_platform os;
  console con(os);
  con.prompt_out.write_text("input file:");
  con.console_out.write_text("0 files has made.");
  EXPECT_EQ(os.standard_output_data, "");
  std::vector<std::string> reports;
  con.finish([&](const std::string& m) { reports.push_back(m); });
  EXPECT_EQ(os.standard_output_data, "0 files has made.input file:");
  EXPECT_TRUE(reports.empty());
}

TEST(Console, PromptsReachAConsoleAtOnce) {
  memory_platform os;
  os.standard_output_console = true;
  console con(os);
  con.prompt_out.write_text("input file:");
  EXPECT_EQ(os.standard_output_data, "input file:");
}

TEST(Console, StandardOutputThatFailsIsReported) {
  memory_platform os;
  os.standard_output_limit = 3;
  console con(os);
  con.console_out.write_text("start");
  con.console_out.end_line();
  con.console_out.write_text("1 files has made.");
  std::vector<std::string> reports;
  con.finish([&](const std::string& m) { reports.push_back(m); });
  EXPECT_EQ(reports, std::vector<std::string>{
                         "cannot write standard output: No space left on device"});
}

TEST(Console, ReadWordTakesOneWordAtATime) {
  static const struct {
    std::string input;
    std::vector<std::string> words;
  } cases[] = {
      {"a b  c\n", {"a", "b", "c", "-", "-"}},
      {"\r\n\t one\r\ntwo\v\fthree", {"one", "two", "three", "-", "-"}},
      {"", {"-", "-"}},
      {"   \n", {"-"}},
      {std::string("n\0l x", 5), {std::string("n\0l", 3), "x", "-"}},
      {"w\x1a" "after", {"w", "-"}},
  };
  for (const auto& c : cases) {
    memory_platform os;
    os.standard_input_data = c.input;
    os.read_chunk = 2;
    console con(os);
    for (const std::string& want : c.words) {
      std::string field = "-";
      con.read_word(&field);
      EXPECT_EQ(field, want) << "input '" << c.input << "'";
    }
  }
}

TEST(Console, ReadWordHasNoLengthLimit) {
  memory_platform os;
  std::string word(5000, 'w');
  os.standard_input_data = word + " next";
  console con(os);
  std::string field;
  con.read_word(&field);
  EXPECT_EQ(field, word);
  con.read_word(&field);
  EXPECT_EQ(field, "next");
}

}  // namespace
}  // namespace quorle_cut
