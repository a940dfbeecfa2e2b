#include "textio/text_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support.h"
#include "textio/memory_platform.h"
#include "textio/text_reader.h"

namespace quorle_cut {
namespace {

const std::vector<std::size_t> kBlocks =
    quorle_cut_test::block_sizes(kFileBlock);

TEST(TextWriter, LineEndsBecomeCrLfAndNothingIsAdded) {
  for (std::size_t block : kBlocks) {
    memory_platform os;
    text_writer writer(block);
    writer.open(os, "out");
    writer.write_text("=== begin ===\nsecond\n");
    writer.write_text("a\rb");
    writer.write_number(-42);
    writer.close();
    EXPECT_EQ(os.files["out"], "=== begin ===\r\nsecond\r\na\rb-42")
        << "block " << block;
    EXPECT_FALSE(writer.failed());
    EXPECT_TRUE(writer.error().empty());
  }
}

TEST(TextWriter, WriteJoinedDropsLineEndsWhateverTheBufferSize) {
  std::string lines, want;
  // Lengths run from 0 to 22, so that line ends fall at changing places in the buffer. For i = 24
  // the line is a single y with LF, for i = 25 it is zz with CR LF.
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
    // The CR that ends this piece is written, and the LF that opens `lines`, whose first line is
    // empty, is dropped on its own: the two calls do not join into one CR LF.
    writer.write_joined("z\r");
    writer.write_joined(lines);
    writer.close();
    EXPECT_EQ(os.files["out"], "<\r\nabcdx\ryz\r" + want) << "block " << block;
  }
}

// A writer that only counts tells the size of what the same calls write,
// whatever the buffer size, and touches no file.
TEST(TextWriter, CountOnlyCountsWhatTheWritesWouldWrite) {
  std::string lines;
  for (int i = 0; i < 60; ++i) {
    lines += std::string(static_cast<std::size_t>(i % 23), 'a') +
             (i % 3 == 0   ? "\n"
              : i % 3 == 1 ? "\r\n"
                           : "\r");
  }
  for (std::size_t block : kBlocks) {
    memory_platform os;
    text_writer written(block), counted(block);
    written.open(os, "out");
    counted.count_only("'out'");
    for (text_writer* writer : {&written, &counted}) {
      writer->write_text("<\n");
      writer->write_joined("ab\r\ncd\r\n\r\nx\ry\r\n\n");
      writer->write_joined("z\r");
      writer->write_joined(lines);
      writer->write_text("\n>\r");
      writer->close();
    }
    EXPECT_EQ(counted.counted(), os.files["out"].size()) << "block " << block;
    EXPECT_EQ(os.files.size(), 1u) << "block " << block;
    EXPECT_TRUE(counted.error().empty()) << "block " << block;
  }
}

TEST(TextWriter, FailedCreateTouchesNothing) {
  memory_platform os;
  os.files["out"] = "old";
  os.fault["out"].create_fails = "Permission denied";
  text_writer writer;
  writer.open(os, "out");
  EXPECT_TRUE(writer.failed());
  writer.write_text("new");
  writer.close();
  EXPECT_EQ(os.files["out"], "old");
  EXPECT_EQ(writer.error().message(), "cannot create 'out': Permission denied");

  // Opening again clears the failure. Nothing is written this time, yet the file must exist.
  writer.open(os, "fresh");
  EXPECT_FALSE(writer.failed());
  writer.close();
  EXPECT_EQ(os.files.count("fresh"), 1u);
}

TEST(TextWriter, WriteTakenInPartSetsFailed) {
  for (std::size_t block : {std::size_t{1}, std::size_t{4}, kFileBlock}) {
    memory_platform os;
    // Five bytes hold abc and CR LF exactly. With capacity 4 the writes are abc, CR LF and def,
    // and the last one fails; with room for all 8 bytes a single write is taken in part.
    os.fault["out"].write_limit = 5;
    text_writer writer(block);
    writer.open(os, "out");
    writer.write_text("abc\ndef");
    writer.close();
    EXPECT_TRUE(writer.failed());
    EXPECT_EQ(os.files["out"], "abc\r\n");
    EXPECT_EQ(writer.error().message(),
              "cannot write 'out': No space left on device");
  }
}

// Opened again before it was closed, the writer closes the first file (or
// the sink it was attached to) with every byte it holds.
TEST(TextWriter, OpenAgainClosesTheFileFirst) {
  memory_platform os;
  text_writer writer;
  writer.attach(os.standard_output(), "standard output");
  // No flush is asked for here, so the open below must send this to standard output before it
  // turns to the file.
  writer.write_text("out");
  writer.open(os, "first");
  writer.write_text("kept\n");
  writer.open(os, "second");
  writer.write_text("x");
  writer.close();
  EXPECT_EQ(os.standard_output_data, "out");
  EXPECT_EQ(os.files["first"], "kept\r\n");
  EXPECT_EQ(os.files["second"], "x");
}

// A file that the check refuses is left as it was; one it allows is emptied.
TEST(TextWriter, NeverEmptiesAFileTheCheckRefuses) {
  memory_platform os;
  os.files["in.txt"] = "precious";
  os.same_file["./in.txt"] = "in.txt";
  text_reader input;
  input.open(os, "in.txt");
  text_writer writer;
  writer.open(os, "./in.txt", [&input](const file_facts& found) -> refusal {
    // Compared by id, as the names differ: ./in.txt is set up above as another name for in.txt.
    if (found.id == input.id()) return "it is the input file";
    return std::nullopt;
  });
  writer.write_text("x");
  writer.close();
  EXPECT_EQ(os.files["in.txt"], "precious");
  EXPECT_EQ(writer.error().message(),
            "cannot create './in.txt': it is the input file");
}

// A refused open removes nothing by name (the platform has no removal): a
// name can lead to another's file by the time it would be removed. The guard
// never refuses what an open made.
TEST(TextWriter, ARefusedOpenRemovesNothing) {
  memory_platform os;
  os.files["there"] = "";
  const auto refuse = [](const file_facts&) -> refusal { return "no"; };
  text_writer writer;
  writer.open(os, "made", refuse);
  writer.open(os, "there", refuse);
  EXPECT_EQ(os.files,
            (std::map<std::string, std::string>{{"made", ""}, {"there", ""}}));
}

}  // namespace
}  // namespace quorle_cut
