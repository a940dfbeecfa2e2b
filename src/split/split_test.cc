#include "split/split.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/memory_run.h"
#include "tests/support.h"
#include "textio/memory_platform.h"

namespace quorle_cut {
namespace {

using quorle_cut_test::cut_by_lines;
using quorle_cut_test::outcome;
using quorle_cut_test::run_on;

// A block that ends inside a keyword, a CR LF or a carry must give the same bytes as one that
// takes in the whole input, so tests loop over these sizes.
const std::vector<std::size_t> kBlocks =
    quorle_cut_test::block_sizes(kFileBlock);

using pieces = std::map<std::string, std::string>;

// Settings "in.txt", "p", "KEY", "txt" with header "<" and footer ">" (each
// followed by a line end in the pieces).
const char kIni[] = "in.txt\np\nKEY\ntxt\n<\n%>\n%";
const char kInput[] = "a\nKEYb\nKEYc\n";

// The files a run left but the settings file and the input.
pieces pieces_of(outcome got) {
  got.after.erase(kSettingsFile);
  got.after.erase("in.txt");
  return got.after;
}

// wrap("ab") is "<\r\nab>\r\n": the footer comes right behind the body, because the lines of a
// piece are joined and no line end closes the last one.
std::string wrap(const std::string& body) { return "<\r\n" + body + ">\r\n"; }

// The names of the pieces of the settings above, in order, written out so
// that no expected name comes from piece_name.
const char* const kPieceNames[] = {
    "p0000.txt", "p0001.txt", "p0002.txt", "p0003.txt", "p0004.txt",
    "p0005.txt", "p0006.txt", "p0007.txt", "p0008.txt", "p0009.txt",
    "p0010.txt", "p0011.txt", "p0012.txt", "p0013.txt", "p0014.txt",
    "p0015.txt", "p0016.txt", "p0017.txt", "p0018.txt", "p0019.txt",
    "p0020.txt", "p0021.txt", "p0022.txt", "p0023.txt", "p0024.txt",
};

// Four digits are a minimum width, not a limit: 42 becomes 0042, and 10000 keeps its five digits.
// The dot stays even when the extension is empty, and output_file goes in unchanged, directories
// included.
TEST(PieceName, NumberHasAtLeastFourDigits) {
  static const struct {
    const char* output_file;
    std::int64_t number;
    const char* ext;
    const char* name;
  } cases[] = {
      {"part", 0, "txt", "part0000.txt"},
      {"part", 42, "txt", "part0042.txt"},
      {"part", 123, "txt", "part0123.txt"},
      {"part", 9999, "txt", "part9999.txt"},
      {"part", 10000, "txt", "part10000.txt"},
      {"part", 3, "", "part0003."},
      {"", 1, "a", "0001.a"},
      {"out/sub/x", 7, "longer-extension-than-15",
       "out/sub/x0007.longer-extension-than-15"},
  };
  for (const auto& c : cases) {
    settings s;
    s.output_file = c.output_file;
    s.output_ext = c.ext;
    EXPECT_EQ(piece_name(s, c.number), c.name) << c.name;
  }
}

// The cutter alone, piece after piece: the carry it keeps opens the next
// piece, and the CR LF line ends of the input reach no piece.
TEST(Cutter, CopyPieceLeavesTheCarryForTheNextPiece) {
  memory_platform os;
  os.files["in.txt"] = "a\r\nbKEYc\r\nd\r\nKEY\r\n";
  for (std::size_t block : kBlocks) {
    cutter input("KEY", block);
    input.open(os, "in.txt");
    ASSERT_FALSE(input.failed());
    std::vector<std::string> bodies;
    while (!input.at_end()) {
      text_writer piece;
      piece.open(os, "piece");
      input.copy_piece(piece);
      piece.close();
      bodies.push_back(os.files["piece"]);
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{"ab", "KEYcd", "KEY"}))
        << "block " << block;
    EXPECT_TRUE(input.error().empty());
  }
}

TEST(Split, CasesGiveTheSamePiecesWhateverTheBlockSize) {
  const std::string long_line(5000, 'x');
  static const struct {
    const char* label;
    std::string keyword;  // replaces KEY in the settings
    std::string input;
    std::vector<std::string> bodies;  // p0000.txt, p0001.txt, ...
  } cases[] = {
      {"no keyword", "KEY", "a\nb\nc\n", {"abc"}},
      {"empty input", "KEY", "", {""}},
      {"empty lines dropped", "KEY", "a\n\nb\n\n\n", {"ab"}},
      {"keyword first", "KEY", "KEY 1\nx\n", {"", "KEY 1x"}},
      {"keyword mid-line", "KEY", "abcKEYdef\nghi\n", {"abc", "KEYdefghi"}},
      {"keyword twice", "KEY", "aKEYbKEYc\nd\n", {"a", "KEYbKEYcd"}},
      {"keyword line last", "KEY", "a\nKEYz\n", {"a", "KEYz"}},
      {"CR LF input", "KEY", "a\r\n\r\nb\r\nKEY\r\nc\r\n", {"ab", "KEYc"}},
      {"lone CR kept", "KEY", "a\rb\n", {"a\rb"}},
      {"Ctrl-Z ends the input", "KEY", "a\nb\x1aKEY\n", {"ab"}},
      {"last line without line end", "KEY", "a\nb", {"ab"}},
      {"last line without line end holds the keyword",
       "KEY",
       "a\nbKEYc",
       {"ab", "KEYc"}},
      {"keyword is the whole last line", "KEY", "a\nKEY", {"a", "KEY"}},
      {"empty keyword", "", "a\n\nb\nc", {"", "a", "b", "c"}},
      {"empty keyword, empty lines only", "", "\n\n", {""}},
      {"NUL is a character",
       std::string("K\0Y", 3),
       std::string("a\0b\nxK\0Yz\0\n", 11),
       {std::string("a\0bx", 4), std::string("K\0Yz\0", 5)}},
      {"keyword with a space", "KEY ", "KEYa KEY b\n", {"KEYa ", "KEY b"}},
      {"keyword that almost matches", "KEKEY", "KEKEKEYx\n", {"KE", "KEKEYx"}},
      {"long line",
       "KEY",
       long_line + "KEY" + long_line + "\nend\n",
       {long_line, "KEY" + long_line + "end"}},
      {"long keyword",
       long_line,
       "a" + long_line + "b\n",
       {"a", long_line + "b"}},
      {"long keyword after short lines",
       long_line,
       "a\nb\r\n\nc" + long_line + "d\n" + long_line.substr(1) + "\n",
       {"abc", long_line + "d" + long_line.substr(1)}},
      {"long keyword ending in CR",
       std::string(40, 'k') + "\r",
       "a" + std::string(40, 'k') + "\r\nb" + std::string(41, 'k') + "\rc\n",
       {"a" + std::string(40, 'k') + "bk", std::string(40, 'k') + "\rc"}},
      {"long keyword after many near misses",
       "b" + std::string(40, 'a'),
       std::string(1000, 'b') + std::string(40, 'a') + "\n",
       {std::string(999, 'b'), "b" + std::string(40, 'a')}},
      {"keyword ending in CR is not the CR of a line end",
       "KEY\r",
       "aKEY\r\nbKEY\rc\n",
       {"aKEYb", "KEY\rc"}},
      {"keyword that is a lone CR", "\r", "a\r\nb\rc\r\n", {"ab", "\rc"}},
      {"CR before the keyword", "KEY", "a\rKEYb\r\n", {"a\r", "KEYb"}},
      {"carry ends at CR LF", "KEY", "aKEY\r\r\nb\r\n", {"a", "KEY\rb"}},
      {"empty keyword, CR LF lines",
       "",
       "a\r\n\r\nb\r\r\nc",
       {"", "a", "b\r", "c"}},
      {"long CR LF lines",
       "KEY",
       long_line + "\r\n" + long_line + "KEY\r\nz",
       {long_line + long_line, "KEYz"}},
  };
  for (const auto& c : cases) {
    pieces want;
    for (std::size_t i = 0; i < c.bodies.size(); ++i) {
      want[kPieceNames[i]] = wrap(c.bodies[i]);
    }
    std::string out = "initializing.\r\nstart\r\n" +
                      std::to_string(c.bodies.size()) + " files has made.";
    for (std::size_t block : kBlocks) {
      memory_platform os;
      // CR LF line ends, so that a keyword may end in CR.
      os.files[kSettingsFile] =
          "in.txt\r\np\r\n" + c.keyword + "\r\ntxt\r\n<\r\n%>\r\n%";
      os.files["in.txt"] = c.input;
      outcome got = run_on(os, block);
      EXPECT_EQ(pieces_of(got), want) << c.label << ", block " << block;
      EXPECT_EQ(got.out, out) << c.label << ", block " << block;
      EXPECT_TRUE(got.reports.empty()) << c.label;
    }
  }
}

TEST(Split, MixedInputsGiveTheLineByLineCutWhateverTheBlockSize) {
  const std::string parts[] = {"a",
                               "b",
                               "K",
                               "E",
                               "Y",
                               "KEY",
                               "\r",
                               "\n",
                               "\r\n",
                               "\r\n\r\n",
                               " ",
                               std::string(1, '\0'),
                               std::string(70, 'x')};
  const std::string keywords[] = {"KEY", "K",    "",      "KEY\r",
                                  "\rK", "E\rY", "KEKEY", "Y\r\r"};
  quorle_cut_test::random_numbers random(2024);
  for (int i = 0; i < 150; ++i) {
    std::string input;
    std::size_t size = random.below(600);
    while (input.size() < size) input += parts[random.below(std::size(parts))];
    if (random.below(10) == 0)
      input +=
          "\x1a"
          "KEY\r\n";
    const std::string& keyword = keywords[random.below(std::size(keywords))];
    std::vector<std::string> bodies = cut_by_lines(input, keyword);
    ASSERT_LE(bodies.size(), std::size(kPieceNames)) << "input " << i;
    pieces want;
    for (std::size_t n = 0; n < bodies.size(); ++n) {
      want[kPieceNames[n]] = wrap(bodies[n]);
    }
    for (std::size_t block : kBlocks) {
      memory_platform os;
      os.files[kSettingsFile] =
          "in.txt\r\np\r\n" + keyword + "\r\ntxt\r\n<\r\n%>\r\n%";
      os.files["in.txt"] = input;
      outcome got = run_on(os, block);
      ASSERT_EQ(pieces_of(got), want) << "input " << i << ", block " << block;
    }
  }
}

// A keyword longer than the cut looks back for an LF at the end of a read
// (4 KiB) is held back whole, so that the hold-back may begin anywhere in a
// long line, between a CR and its LF too: it must never part them, or the
// CR would reach a piece. The first read of the input takes a block (here
// a little longer than the keyword); the first line end sweeps the place
// where the hold-back of that block begins.
TEST(Split, LongKeywordHeldBackOverCrLfLinesPartsNoLineEnd) {
  const std::string keyword(5000, 'K');
  for (std::size_t block : {5001, 6000, 8192, 9997}) {
    const std::size_t held_from = block - (keyword.size() - 1);
    for (std::size_t length = held_from - std::min<std::size_t>(held_from, 40);
         length <= held_from + 40; ++length) {
      const std::string input = std::string(length, 'a') + "\r\n" +
                                std::string(2 * block, 'b') + "\r\nx" +
                                keyword + "\r\nc\r\n";
      pieces want;
      std::vector<std::string> bodies = cut_by_lines(input, keyword);
      for (std::size_t n = 0; n < bodies.size(); ++n) {
        want[kPieceNames[n]] = wrap(bodies[n]);
      }
      memory_platform os;
      os.files[kSettingsFile] = "in.txt\np\n" + keyword + "\ntxt\n<\n%>\n%";
      os.files["in.txt"] = input;
      outcome got = run_on(os, block);
      // The pieces are long: a failure names the case, not their bytes.
      EXPECT_TRUE(pieces_of(got) == want)
          << "a line of " << length << ", block " << block
          << ": the pieces are not those of the line-by-line cut";
    }
  }
}

TEST(Split, TypicalRun) {
  memory_platform os;
  os.files[kSettingsFile] =
      "novel.txt\r\nchapter\r\nChapter\r\ntxt\r\n=== begin ===\r\n%\r\n"
      "=== end ===\r\n%\r\n";
  os.files["novel.txt"] =
      "Title\r\n\r\nChapter 1 One\r\ntext a\r\nChapter 2 Two\r\ntext b\r\n";
  outcome got = run_on(os);
  const std::string b = "=== begin ===\r\n", e = "\r\n=== end ===\r\n";
  pieces made = pieces_of(got);
  made.erase("novel.txt");
  EXPECT_EQ(made, (pieces{{"chapter0000.txt", b + "Title" + e},
                          {"chapter0001.txt", b + "Chapter 1 Onetext a" + e},
                          {"chapter0002.txt", b + "Chapter 2 Twotext b" + e}}));
  EXPECT_EQ(got.out, "initializing.\r\nstart\r\n3 files has made.");
}

// How far the run has come is told after each read that took bytes, never
// per line, with the input's size where it is a file, and once more, done,
// before the report.
TEST(Split, ProgressIsToldAfterEachReadAndDoneBeforeTheReport) {
  const std::string many_lines = [] {
    std::string lines;
    for (int i = 0; i < 1000; ++i) lines += "x\n";
    return lines;
  }();
  // Each call as "read/size pieces", or "done pieces".
  const struct {
    const char* label;
    std::string input;
    std::size_t read_chunk;
    file_kind kind;
    std::vector<std::string> calls;
  } cases[] = {
      {"three reads of a file",
       kInput,
       5,
       file_kind::kFile,
       {"5/12 1", "10/12 2", "12/12 3", "done 3"}},
      {"a FIFO, which tells no size",
       kInput,
       5,
       file_kind::kFifo,
       {"5/0 1", "10/0 2", "12/0 3", "done 3"}},
      {"a thousand lines in one read",
       many_lines,
       memory_platform::kNever,
       file_kind::kFile,
       {"2000/2000 1", "done 1"}},
  };
  for (const auto& c : cases) {
    memory_platform os;
    os.files[kSettingsFile] = kIni;
    os.files["in.txt"] = c.input;
    os.read_chunk = c.read_chunk;
    if (c.kind != file_kind::kFile) os.kinds["in.txt"] = c.kind;
    std::vector<std::string> calls;
    std::vector<std::string> reports;
    messages to{[&](const std::string& m) { reports.push_back(m); }};
    to.progress = [&](const run_progress& at) {
      const std::string pieces = " " + std::to_string(at.pieces);
      calls.push_back(at.done ? "done" + pieces
                              : std::to_string(at.read) + "/" +
                                    std::to_string(at.size) + pieces);
      if (at.done) {
        EXPECT_EQ(os.standard_output_data, "initializing.\r\nstart\r\n")
            << c.label;
      }
    };
    run(os, to, 4096);
    EXPECT_EQ(calls, c.calls) << c.label;
    EXPECT_EQ(reports, std::vector<std::string>()) << c.label;
  }
}

TEST(Split, FiveDigitNumbersFromTenThousandOn) {
  memory_platform os;
  os.files[kSettingsFile] = "in.txt\np\n\ntxt\n";
  std::string input;
  for (int i = 0; i < 10001; ++i) input += "l\n";
  os.files["in.txt"] = input;
  outcome got = run_on(os);
  const pieces made = pieces_of(got);
  EXPECT_EQ(made.size(), 10002u);
  EXPECT_EQ(made.at("p10000.txt"), "l");
  EXPECT_EQ(made.at("p9999.txt"), "l");
  EXPECT_EQ(got.out, "initializing.\r\nstart\r\n10002 files has made.");
}

// A keyword typed at a Windows console is matched as the code page's bytes,
// and shown in the warning as it was typed, not as those bytes.
TEST(Warnings, KeywordTypedAtAConsoleIsShownAsTyped) {
  const std::string sho = "\xE7\xAB\xA0";  // 章
  memory_platform os;
  os.files["in.txt"] = "a\nb\n";
  os.character_consoles = true;
  os.standard_input_console = true;
  os.system_code_page = 932;
  os.code_page_bytes = {{sho, "\x8F\xCD"}};
  os.standard_input_data = "in.txt p " + sho + " txt\n";
  std::vector<std::string> warnings;
  run(os, {[](const std::string&) {},
           [&](const std::string& m) { warnings.push_back(m); }});
  EXPECT_EQ(warnings,
            std::vector<std::string>{"no line of 'in.txt' holds the keyword '" +
                                     sho + "'"});
}

// One fault in a run of kIni over kInput: what the run makes, prints and
// reports. The settings file and the input are left as they were.
TEST(SplitFailure, EachFaultAlone) {
  const struct {
    const char* label;
    std::function<void(memory_platform&)> arrange;
    pieces made;  // besides the settings and the input; none: none created
    std::string out;
    std::vector<std::string> reports;
    std::size_t block = kFileBlock;
  } cases[] = {
      {"the input missing",
       [](memory_platform& os) { os.files.erase("in.txt"); },
       {},
       "initializing.\r\n0 files has made.",
       {"cannot open 'in.txt': No such file or directory"}},
      {"the input's name empty in the settings file",
       [](memory_platform& os) { os.files[kSettingsFile] = "\np\nKEY\ntxt\n"; },
       {},
       "initializing.\r\n0 files has made.",
       {"no input file named (line 1 of 'quorle_cut.ini' is empty)"}},
      {"the input's name not answered",
       [](memory_platform& os) { os.files.clear(); },
       {},
       "0 files has made." + quorle_cut_test::labels(),
       {"no input file named ('quorle_cut.ini' is missing and standard input "
        "gave no answer)"}},
      // A value read before the error may be cut short and name another
      // file: nothing is opened.
      {"a read error in the settings file",
       [](memory_platform& os) {
         os.fault[kSettingsFile].read_fails_after = 9;  // "in.txt\np\nK"
       },
       {},
       "initializing.\r\n0 files has made.",
       {"cannot read 'quorle_cut.ini': Input/output error"}},
      // Unreadable, the settings file leads to the questions, and is still
      // kept.
      {"the settings file unreadable, and a piece's other name",
       [](memory_platform& os) {
         os.fault[kSettingsFile].open_fails = "Permission denied";
         os.standard_input_data = "in.txt p KEY txt";
         os.same_file["p0001.txt"] = kSettingsFile;
       },
       {{"p0000.txt", "a"}, {"p0002.txt", "KEYc"}},
       "start\r\n3 files has made." + quorle_cut_test::labels(),
       {"cannot open 'quorle_cut.ini': Permission denied",
        "cannot create 'p0001.txt': it is the settings file",
        "1 of 3 pieces was not written"}},
      // The pieces made before stay whole; the piece being made keeps what
      // it was given, without its footer; no piece follows.
      {"memory that runs out in the cut",
       [](memory_platform& os) {
         os.fault["in.txt"].memory_fails_after = 7;  // "a\nKEYb\n"
       },
       {{"p0000.txt", wrap("a")}, {"p0001.txt", "<\r\nKEYb"}},
       "initializing.\r\nstart\r\n2 files has made.",
       {"out of memory while reading 'in.txt'"}},
      // The piece cut short is closed, its failure told and counted.
      {"memory that runs out in the cut, and a close that fails",
       [](memory_platform& os) {
         os.fault["in.txt"].memory_fails_after = 7;
         os.fault["p0001.txt"].close_fails = "Input/output error";
       },
       {{"p0000.txt", wrap("a")}, {"p0001.txt", "<\r\nKEYb"}},
       "initializing.\r\nstart\r\n2 files has made.",
       {"cannot close 'p0001.txt': Input/output error",
        "out of memory while reading 'in.txt'",
        "1 of 2 pieces was not written"}},
      {"a read error in the input",
       [](memory_platform& os) {
         os.fault["in.txt"].read_fails_after = 5;  // "a\nKEY"
       },
       {{"p0000.txt", wrap("a")}, {"p0001.txt", wrap("KEY")}},
       "initializing.\r\nstart\r\n2 files has made.",
       {"cannot read 'in.txt': Input/output error"},
       2},
      // No other piece changes.
      {"a piece that cannot be created",
       [](memory_platform& os) {
         os.fault["p0001.txt"].create_fails = "Permission denied";
       },
       {{"p0000.txt", wrap("a")}, {"p0002.txt", wrap("KEYc")}},
       "initializing.\r\nstart\r\n3 files has made.",
       {"cannot create 'p0001.txt': Permission denied",
        "1 of 3 pieces was not written"}},
      {"a write taken in part",
       [](memory_platform& os) { os.fault["p0001.txt"].write_limit = 4; },
       {{"p0000.txt", wrap("a")},
        {"p0001.txt", "<\r\nK"},
        {"p0002.txt", wrap("KEYc")}},
       "initializing.\r\nstart\r\n3 files has made.",
       {"cannot write 'p0001.txt': No space left on device",
        "1 of 3 pieces was not written"}},
      // The bytes may all have gone out and still be lost when the close
      // fails (a network file system writes them only then).
      {"a close that fails",
       [](memory_platform& os) {
         os.fault["p0001.txt"].close_fails = "Input/output error";
       },
       {{"p0000.txt", wrap("a")},
        {"p0001.txt", wrap("KEYb")},
        {"p0002.txt", wrap("KEYc")}},
       "initializing.\r\nstart\r\n3 files has made.",
       {"cannot close 'p0001.txt': Input/output error",
        "1 of 3 pieces was not written"}},
      {"standard output gone",
       [](memory_platform& os) { os.standard_output_limit = 0; },
       {{"p0000.txt", wrap("a")},
        {"p0001.txt", wrap("KEYb")},
        {"p0002.txt", wrap("KEYc")}},
       "",
       {"cannot write standard output: No space left on device"}},
  };
  for (const auto& c : cases) {
    memory_platform os;
    os.files = {{kSettingsFile, kIni}, {"in.txt", kInput}};
    c.arrange(os);
    std::map<std::string, std::string> want = os.files;
    want.insert(c.made.begin(), c.made.end());
    const outcome got = run_on(os, c.block);
    EXPECT_EQ(got.after, want) << c.label;
    EXPECT_EQ(got.out, c.out) << c.label;
    EXPECT_EQ(got.reports, c.reports) << c.label;
    if (c.made.empty()) {
      EXPECT_TRUE(os.created.empty()) << c.label;
    }
  }
}

// Wherever a read error comes (inside a CR LF, a keyword, a carry), every
// byte read before it reaches a piece: the pieces are those of the input cut
// short there.
TEST(SplitFailure, ReadErrorAnywhereKeepsEverythingBeforeIt) {
  const std::string input = "a\r\nKEYb\r\n\r\nxKEYc\rd\nKEKEY";
  for (std::size_t block : {std::size_t{1}, std::size_t{3}, kFileBlock}) {
    for (std::size_t at = 0; at < input.size(); ++at) {
      memory_platform failing, cut_short;
      failing.files = {{kSettingsFile, kIni}, {"in.txt", input}};
      failing.fault["in.txt"].read_fails_after = at;
      cut_short.files = {{kSettingsFile, kIni},
                         {"in.txt", input.substr(0, at)}};
      outcome got = run_on(failing, block), want = run_on(cut_short, block);
      EXPECT_EQ(pieces_of(got), pieces_of(want))
          << "error at " << at << ", block " << block;
      EXPECT_EQ(got.out, want.out) << "error at " << at << ", block " << block;
      EXPECT_EQ(
          got.reports,
          std::vector<std::string>{"cannot read 'in.txt': Input/output error"})
          << "error at " << at << ", block " << block;
    }
  }
}

}  // namespace
}  // namespace quorle_cut
