/*
 * Checks when and in what order a console's two buffered writers reach standard output, what a
 * refused write reports, how lines with names are shown, and how words are read from standard
 * input. The tests run on an in-memory platform: each fills in the platform's fields where it
 * needs to, builds the console, drives it and compares what arrived. The terminal flags must be
 * set before the console is built, because its constructor asks for them once and settles the
 * flushing of prompts by the answer.
 */
#include "textio/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textio/memory_platform.h"

namespace quorle_cut {
namespace {

TEST(Console, ConsoleOutWaitsForEndLineFlushOrExit) {
  memory_platform os;
  console con(os);
  con.console_out.write_text("start");
  EXPECT_EQ(os.standard_output_data, "");
  con.console_out.end_line();
  EXPECT_EQ(os.standard_output_data, "start\r\n");
  // No line end follows here: 600 bytes overflow the 512-byte buffer of console_out, and that
  // alone must push them out, after the 7 bytes of "start" and its CR LF.
  con.console_out.write_text(std::string(600, 'x'));
  EXPECT_EQ(os.standard_output_data.size(), 7u + 600u);  // more than fits
}

// The prompt is written first yet comes out last: both texts fit their own buffers, and finish
// flushes console_out before prompt_out.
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
  // With standard output a terminal, prompt_out flushes at each write, so the label must arrive
  // with neither a line end nor finish.
  con.prompt_out.write_text("input file:");
  EXPECT_EQ(os.standard_output_data, "input file:");
}

// A label asked at a terminal is seen there at once, whatever standard
// output is; standard output gets the same bytes either way, at once when it
// is a terminal, else at exit, after the report.
TEST(Console, LabelsAskedAtATerminalAreShownThere) {
  const struct {
    const char* label;
    bool input_console, output_console, terminal;
    std::string shown;  // on the terminal, as the labels are asked
  } cases[] = {
      {"standard output piped", true, false, true, "input file:output file:"},
      {"standard output the terminal", true, true, true, ""},
      {"standard input piped", false, false, true, ""},
      {"both piped", false, true, true, ""},
      {"no terminal to open", true, false, false, ""},
  };
  for (const auto& c : cases) {
    memory_platform os;
    os.standard_input_console = c.input_console;
    os.standard_output_console = c.output_console;
    os.terminal = c.terminal;
    console con(os);
    con.ask("input file:");
    con.ask("output file:");
    // Only a terminal input with output elsewhere gets the extra copy. Where standard output is
    // itself the terminal, ask returns before opening another, or the label would be seen twice.
    EXPECT_EQ(os.terminal_shown, c.shown) << c.label;
    EXPECT_EQ(os.standard_output_data,
              c.output_console ? "input file:output file:" : "")
        << c.label;
    // This has no line end, so it stays in console_out until finish. Prompts already sent to a
    // terminal therefore precede it, while prompts still buffered follow it.
    con.console_out.write_text("0 files has made.");
    std::vector<std::string> reports;
    con.finish([&](const std::string& m) { reports.push_back(m); });
    EXPECT_EQ(os.standard_output_data,
              c.output_console ? "input file:output file:0 files has made."
                               : "0 files has made.input file:output file:")
        << c.label;
    EXPECT_TRUE(reports.empty()) << c.label;
  }
}

// At exit the messages go out first, then the prompts; standard output that
// refuses either is told, once.
TEST(Console, StandardOutputThatFailsIsReported) {
  const std::string messages = "start\r\n1 files has made.";
  const std::string prompts = "input file:";
  const std::vector<std::string> refused = {
      "cannot write standard output: No space left on device"};
  // The messages take 24 bytes and the prompts 11, so the limits are 35, 3, 24 and 29. At 29 all
  // the messages and "input" get through.
  const struct {
    const char* label;
    std::size_t limit;
    std::vector<std::string> reports;
  } cases[] = {
      {"takes everything", messages.size() + prompts.size(), {}},
      {"refuses the messages", 3, refused},
      {"takes the messages, refuses the prompts", messages.size(), refused},
      {"takes the messages and part of the prompts", messages.size() + 5,
       refused},
  };
  for (const auto& c : cases) {
    memory_platform os;
    os.standard_output_limit = c.limit;
    console con(os);
    con.prompt_out.write_text(prompts);
    con.console_out.write_text("start");
    // The line end flushes, so with a limit of 3 the write fails here, long before finish; the
    // writer has to keep that error until finish reports it.
    con.console_out.end_line();
    con.console_out.write_text("1 files has made.");
    std::vector<std::string> reports;
    con.finish([&](const std::string& m) { reports.push_back(m); });
    // finish reports the error of console_out, or that of prompt_out only when console_out has
    // none, so one full output never gives two reports.
    EXPECT_EQ(reports, c.reports) << c.label;
    EXPECT_EQ(os.standard_output_data, (messages + prompts).substr(0, c.limit))
        << c.label;
  }
}

// A line that carries names goes to a Windows console as the characters the
// names stand for; the other lines, and every line elsewhere, stay bytes.
TEST(Console, LinesOfNamesReachAConsoleOfCharactersAsTheNamesRead) {
  const std::string u_cp1252 = "\xFC", u_utf8 = "\xC3\xBC";             // ü
  const std::string sho_cp932 = "\x8F\xCD", sho_utf8 = "\xE7\xAB\xA0";  // 章
  const struct {
    const char* label;
    bool characters;  // a console of characters, as on Windows
    bool on_console;
    bool utf8_names;
    std::string name;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"a POSIX terminal", false, true, false, u_cp1252,
       "start\r\n'" + u_cp1252 + "': new\r\n", ""},
      {"redirected on Windows", true, false, true, u_utf8,
       "start\r\n'" + u_utf8 + "': new\r\n", ""},
      {"code page 1252 names", true, true, false, u_cp1252, "start\r\n",
       "'" + u_utf8 + "': new\r\n"},
      {"code page 932 names", true, true, false, sho_cp932, "start\r\n",
       "'" + sho_utf8 + "': new\r\n"},
      {"UTF-8 names", true, true, true, u_utf8 + sho_utf8, "start\r\n",
       "'" + u_utf8 + sho_utf8 + "': new\r\n"},
      {"a byte the code page lacks", true, true, false, "\x81", "start\r\n",
       "'\xEF\xBF\xBD': new\r\n"},
  };
  for (const auto& c : cases) {
    memory_platform os;
    os.character_consoles = c.characters;
    os.standard_output_console = c.on_console;
    os.utf8_names = c.utf8_names;
    // Maps UTF-8 text to its code page bytes. The byte 0x81 stands in neither pair, so it is shown
    // as U+FFFD, which is EF BF BD in UTF-8.
    os.code_page_bytes = {{u_utf8, u_cp1252}, {sho_utf8, sho_cp932}};
    console con(os);
    con.console_out.write_text("start");
    con.console_out.end_line();
    // Nothing is flushed after this call, so the line of names must go out by itself, after the
    // "start" line already sent as bytes.
    con.console_out.write_names_line("'" + c.name + "': new");
    EXPECT_EQ(os.standard_output_data, c.bytes) << c.label;
    EXPECT_EQ(os.standard_output_characters, c.shown) << c.label;
  }
}

TEST(Console, ReadWordTakesOneWordAtATime) {
  // A "-" among the words means that no word was left. NUL is not a space, so it stays inside a
  // word, and Ctrl-Z ends the input, so "after" is never read.
  static const struct {
    std::string input;
    std::vector<std::string> words;
  } cases[] = {
      {"a b  c\n", {"a", "b", "c", "-", "-"}},
      {"\r\n\t one\r\ntwo\v\fthree", {"one", "two", "three", "-", "-"}},
      // As an editor that ends lines with a CR alone saves them.
      {"one\rtwo\r\rthree\r", {"one", "two", "three", "-"}},
      {"", {"-", "-"}},
      {"   \n", {"-"}},
      {std::string("n\0l x", 5), {std::string("n\0l", 3), "x", "-"}},
      {"w\x1a"
       "after",
       {"w", "-"}},
  };
  for (const auto& c : cases) {
    memory_platform os;
    os.standard_input_data = c.input;
    // Reads of two bytes split words and runs of spaces, so read_word has to carry on across
    // reads: "three" takes at least three of them.
    os.read_chunk = 2;
    console con(os);
    for (const std::string& want : c.words) {
      // read_word leaves the field alone at the end of input, so the mark survives only when no
      // word was found.
      std::string field = "-";
      con.read_word(&field);
      EXPECT_EQ(field, want) << "input '" << c.input << "'";
    }
    if (c.input.size() > 2) {
      EXPECT_GT(os.short_reads, 0u) << "input '" << c.input << "'";
    }
  }
}

TEST(Console, ReadWordHasNoLengthLimit) {
  memory_platform os;
  std::string word(5000, 'w');
  // The word is longer than the 4096-byte block standard input is read in, so it has to be
  // gathered from more than one view of the reader.
  os.standard_input_data = word + " next";
  console con(os);
  std::string field;
  con.read_word(&field);
  EXPECT_EQ(field, word);
  // The field still holds the long word, which must be cleared, not added to. "next" ends at the
  // end of input without a space and is kept, since only a read error empties a word cut short.
  con.read_word(&field);
  EXPECT_EQ(field, "next");
}

}  // namespace
}  // namespace quorle_cut
