#include "settings/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support.h"
#include "textio/memory_platform.h"

namespace quorle_cut {
namespace {

using quorle_cut_test::labels;

std::string show(const settings& s) {
  return "[" + s.input_file + "][" + s.output_file + "][" + s.cut_keyword +
         "][" + s.output_ext + "][" + s.header + "][" + s.footer + "]";
}

class SettingsTest : public ::testing::Test {
 protected:
  // Loads the settings as a run does and returns them; what reached standard
  // output by the end is in stdout_, the failures in reports_.
  settings load(const std::optional<std::string>& named = std::nullopt) {
    console con(*os_);
    auto report = [this](const std::string& m) { reports_.push_back(m); };
    settings_loader loader(*os_, con, named);
    const settings values = loader.load(
        {report, [this](const std::string& m) { warnings_.push_back(m); }},
        &origin_);
    con.finish(report);
    stdout_ = os_->standard_output_data;
    return values;
  }

  std::unique_ptr<memory_platform> os_ = std::make_unique<memory_platform>();
  settings_origin origin_;
  std::string stdout_;
  std::vector<std::string> reports_;
  std::vector<std::string> warnings_;
};

TEST_F(SettingsTest, FileShapes) {
  const std::string long_header(3000, 'h');
  static const struct {
    const char* label;
    std::string file;
    std::string values;
    std::string failure = "";
  } cases[] = {
      {"the example",
       "novel.txt\nchapter\nChapter\ntxt\n=== begin ===\n%\n=== end ===\n%\n",
       "[novel.txt][chapter][Chapter][txt][=== begin ===\n][\n=== end ===\n]"},
      {"CR LF lines",
       "novel.txt\r\nchapter\r\nChapter\r\ntxt\r\n=== begin ===\r\n%\r\n=== "
       "end ===\r\n%\r\n",
       "[novel.txt][chapter][Chapter][txt][=== begin ===\n][\n=== end ===\n]"},
      {"empty file", "", "[][][][][][]"},
      // Values that end before the keyword are read, but no cut uses them.
      {"two lines", "in\nout\n", "[in][out][][][][]",
       "cannot cut: 'quorle_cut.ini' ends at line 2, before the keyword"},
      {"four lines", "in\nout\nkey\next\n", "[in][out][key][ext][][]"},
      {"fourth line without line end", "in\nout\nkey\next",
       "[in][out][key][ext][][]"},
      {"no % after line 4", "i\no\nk\ne\nall\nthe rest\n",
       "[i][o][k][e][all\nthe rest\n][]"},
      {"fifth line only %", "i\no\nk\ne\n%\nfoot\n%tail",
       "[i][o][k][e][][\nfoot\n]"},
      {"one % only", "i\no\nk\ne\nhead%foot\nmore\n",
       "[i][o][k][e][head][foot\nmore\n]"},
      {"spaces kept", " i \no\nChapter \n e\n", "[ i ][o][Chapter ][ e][][]"},
      {"long extension", "i\no\nk\nabcdefghijklmnopqrstuvwxyz\n",
       "[i][o][k][abcdefghijklmnopqrstuvwxyz][][]"},
      {"long header", "i\no\nk\ne\n" + long_header + "%f%",
       "[i][o][k][e][" + long_header + "][f]"},
      {"NUL inside a value", std::string("i\0n\no\nk\ne\n", 10),
       std::string("[i\0n][o][k][e][][]", 18)},
  };
  for (const auto& c : cases) {
    os_ = std::make_unique<memory_platform>();
    os_->files[kSettingsFile] = c.file;
    reports_.clear();
    EXPECT_EQ(show(load()), c.values) << c.label;
    EXPECT_EQ(stdout_, "initializing.\r\n") << c.label;
    EXPECT_EQ(reports_, c.failure.empty() ? std::vector<std::string>()
                                          : std::vector<std::string>{c.failure})
        << c.label;
    EXPECT_EQ(origin_.usable, c.failure.empty()) << c.label;
  }
}

// Values that are likely a mistake are warned of, each with where it is and
// what to do, whatever the reads' sizes: an extension with its own '.'; text
// after the footer's '%', which shows that a '%' meant for a header or a
// footer ended it (line ends alone are no text); a Ctrl-Z that ends the
// file before the footer's '%' with bytes after it. A Ctrl-Z after that
// '%' leaves out nothing the file would give, and one as the last byte
// nothing at all. The line of a Ctrl-Z is that of the value it cut short.
TEST_F(SettingsTest, LikelyMistakesAreWarnedOfWithWhereTheyAre) {
  const std::string four = "in.txt\np\nK\ntxt\n";
  const std::string percent =
      ", is not used: a '%' ends the header and the footer, and neither can "
      "hold one";
  const std::string ctrl_z = "'quorle_cut.ini' ends at a Ctrl-Z at byte ";
  static const struct {
    const char* label;
    std::string file;
    std::vector<std::string> warnings;
    std::vector<std::string> failures = {};
  } cases[] = {
      {"an extension with a full stop",
       "in.txt\np\nK\n.txt\n",
       {"the extension '.txt' begins with a '.', and the pieces' names end in "
        "'..txt': write it without its '.'"}},
      {"an extension that is a full stop",
       "in.txt\np\nK\n.\n",
       {"the extension '.' begins with a '.', and the pieces' names end in "
        "'..': write it without its '.'"}},
      {"a full stop inside the extension", "in.txt\np\nK\ntar.gz\n", {}},
      {"a % inside a header line",
       four + "Progress 100% done\n%\n=== end ===\n%\n",
       {"the header in 'quorle_cut.ini' ends at the '%' on line 5 and the "
        "footer at the '%' on line 6, so the text after it, from line 7" +
        percent}},
      {"the same in CR LF lines, after a byte order mark",
       "\xEF\xBB\xBFin.txt\r\np\r\nK\r\ntxt\r\nProgress 100% "
       "done\r\n%\r\n=== end ===\r\n%\r\n",
       {"the header in 'quorle_cut.ini' ends at the '%' on line 5 and the "
        "footer at the '%' on line 6, so the text after it, from line 7" +
        percent}},
      {"text on the line of the footer's %",
       four + "<\n%>\n%tail",
       {"the header in 'quorle_cut.ini' ends at the '%' on line 6 and the "
        "footer at the '%' on line 7, so the text after it, from line 7" +
        percent}},
      {"text after empty lines",
       four + "<%>%\n\r\n\n x\n",
       {"the header in 'quorle_cut.ini' ends at the '%' on line 5 and the "
        "footer at the '%' on line 5, so the text after it, from line 8" +
        percent}},
      {"line ends alone after the footer", four + "<\n%>\n%\r\n\n\r\n", {}},
      {"a Ctrl-Z in the footer",
       four + "<\n%\n=== e\x1And ===\n%\n",
       {ctrl_z + "24; the 9 bytes after it are not read: take the Ctrl-Z out "
                 "of line 7 to have the rest read"}},
      {"a Ctrl-Z in the header",
       four + "<\n\x1A%>%",
       {ctrl_z + "17; the 3 bytes after it are not read: take the Ctrl-Z out "
                 "of line 6 to have the rest read",
        "the header in 'quorle_cut.ini' has no closing '%': it runs to the end "
        "of the file"}},
      {"a Ctrl-Z in line 2",
       "in.txt\np\x1A\nK\ntxt\n",
       {ctrl_z + "8; the 7 bytes after it are not read: take the Ctrl-Z out "
                 "of line 2 to have the rest read"},
       {"cannot cut: 'quorle_cut.ini' ends at line 2, before the keyword"}},
      {"a Ctrl-Z with one byte after it",
       four + "<\x1A%",
       {ctrl_z + "16; the byte after it is not read: take the Ctrl-Z out of "
                 "line 5 to have the rest read",
        "the header in 'quorle_cut.ini' has no closing '%': it runs to the end "
        "of the file"}},
      {"a Ctrl-Z after the footer's %",
       four + "<%>%\n\x1Atail",
       {ctrl_z + "20; the 4 bytes after it are not read (nothing after the "
                 "footer's '%' is used)"}},
      {"a Ctrl-Z as the last byte", four + "<%>\n\x1A", {}},
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : {std::size_t{1}, memory_platform::kNever}) {
      os_ = std::make_unique<memory_platform>();
      os_->files[kSettingsFile] = c.file;
      os_->read_chunk = chunk;
      reports_.clear();
      warnings_.clear();
      load();
      EXPECT_TRUE(chunk == memory_platform::kNever || os_->short_reads > 0)
          << c.label;
      EXPECT_EQ(warnings_, c.warnings) << c.label << ", reads of " << chunk;
      EXPECT_EQ(reports_, c.failures) << c.label << ", reads of " << chunk;
    }
  }
}

TEST_F(SettingsTest, FileReadIsToldAsTheOrigin) {
  os_->files[kSettingsFile] = "in\nout\nkey\next\n";
  load();
  EXPECT_TRUE(origin_.from_file);
  EXPECT_TRUE(origin_.usable);
}

// The values after a read error may be cut short: they are not for use.
TEST_F(SettingsTest, ReadErrorIsReportedAndTheValuesAreNotUsable) {
  os_->files[kSettingsFile] = "in\nout\nkey\next\n";
  os_->fault[kSettingsFile].read_fails_after = 6;
  EXPECT_EQ(show(load()), "[in][out][][][][]");
  EXPECT_EQ(stdout_, "initializing.\r\n");
  EXPECT_FALSE(origin_.usable);
  EXPECT_EQ(reports_, std::vector<std::string>{
                          "cannot read 'quorle_cut.ini': Input/output error"});
}

// A read error on standard input is told once and ends the answers for
// good, on a console too; the answers before it may be cut short, so none
// may be used.
TEST_F(SettingsTest, ReadErrorOnStandardInputIsReportedOnce) {
  static const struct {
    std::size_t fails_after;
    const char* values;
  } cases[] = {
      {7, "[in][out][][][][]"},  // after "in out "
      {5, "[in][][][][][]"},     // after "in ou"
  };
  for (const auto& c : cases) {
    for (bool console : {false, true}) {
      os_ = std::make_unique<memory_platform>();
      reports_.clear();
      os_->standard_input_data = "in out key ext\n";
      os_->standard_input_fails_after = c.fails_after;
      os_->standard_input_console = console;
      std::string label = std::to_string(c.fails_after) +
                          (console ? " bytes, console" : " bytes");
      EXPECT_EQ(show(load()), c.values) << label;
      EXPECT_EQ(stdout_, labels()) << label;
      EXPECT_FALSE(origin_.usable) << label;
      EXPECT_EQ(reports_,
                std::vector<std::string>{
                    "cannot read standard input: Input/output error"})
          << label;
    }
  }
}

TEST_F(SettingsTest, PromptsWhenThereIsNoFile) {
  os_->standard_input_data = "novel.txt chapter Chapter txt\n";
  EXPECT_EQ(show(load()), "[novel.txt][chapter][Chapter][txt][][]");
  EXPECT_EQ(stdout_, labels());
  EXPECT_TRUE(reports_.empty());
  EXPECT_FALSE(origin_.from_file);
}

TEST_F(SettingsTest, PromptsOnEmptyInputLeaveFieldsEmpty) {
  EXPECT_EQ(show(load()), "[][][][][][]");
  EXPECT_EQ(stdout_, labels());
}

TEST_F(SettingsTest, FileThatCannotBeOpenedIsReportedThenPrompts) {
  os_->fault[kSettingsFile].open_fails = "Is a directory";
  os_->standard_input_data = "a b\nc\r\nd";
  EXPECT_EQ(show(load()), "[a][b][c][d][][]");
  EXPECT_EQ(reports_, std::vector<std::string>{
                          "cannot open 'quorle_cut.ini': Is a directory"});
}

// A settings file as editors save it: a UTF-8 byte order mark is no part of
// the first value, and a file of UTF-16 text is refused, never read as
// names. Whether the names then reach the system as UTF-8 text is decided
// once for the file: a mark says so, and so do lines 1 to 4 that are UTF-8
// and not ASCII alone, but not where the system's code page is one of
// two-byte characters, whose text can look like UTF-8.
TEST_F(SettingsTest, ByteOrderMarksAndUtf8Names) {
  const std::string sjis_name = "\x8F\xAC\x90\xE0.txt";  // Shift-JIS
  static const struct {
    const char* label;
    std::string file;
    bool multibyte_code_page;
    std::string values;  // "" when refused
    bool utf8_names;
  } cases[] = {
      {"UTF-8 mark", "\xEF\xBB\xBFin.txt\r\np\r\nK\r\ntxt\r\n", false,
       "[in.txt][p][K][txt][][]", true},
      {"UTF-8 mark, two-byte code page", "\xEF\xBB\xBFin.txt\np\nK\ntxt\n",
       true, "[in.txt][p][K][txt][][]", true},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", false, "[][][][][][]", true},
      {"UTF-8 without a mark", "in.txt\n\xC3\xBC-\nK\ntxt\n", false,
       "[in.txt][\xC3\xBC-][K][txt][][]", true},
      {"UTF-8 without a mark, two-byte code page",
       "in.txt\n\xC3\xBC-\nK\ntxt\n", true, "[in.txt][\xC3\xBC-][K][txt][][]",
       false},
      {"ASCII alone", "in.txt\np\nK\ntxt\n", false, "[in.txt][p][K][txt][][]",
       false},
      {"not UTF-8: Shift-JIS", sjis_name + "\np\nK\ntxt\n", false,
       "[" + sjis_name + "][p][K][txt][][]", false},
      {"UTF-8 after a run of ASCII",
       "in.txt\np\nabcdefghijklmnopq\xE2\x82\xAC\ntxt\n", false,
       "[in.txt][p][abcdefghijklmnopq\xE2\x82\xAC][txt][][]", true},
      {"UTF-8 cut short after a run of ASCII",
       "in.txt\np\nabcdefghijklmnopq\xE2\x82\ntxt\n", false,
       "[in.txt][p][abcdefghijklmnopq\xE2\x82][txt][][]", false},
      {"a line that is not UTF-8 rules UTF-8 out",
       "caf\xE9.txt\n\xC3\xBC-\nK\ntxt\n", false,
       "[caf\xE9.txt][\xC3\xBC-][K][txt][][]", false},
      {"UTF-8 only in the header", "i\np\nK\ntxt\n\xC3\xBC%", false,
       "[i][p][K][txt][\xC3\xBC][]", false},
      {"a mark not at the start", "in.txt\n\xEF\xBB\xBFp\nK\ntxt\n", false,
       "[in.txt][\xEF\xBB\xBFp][K][txt][][]", true},
      {"UTF-16, little-endian", std::string("\xFF\xFEi\0n\0\r\0\n\0", 10),
       false, "", false},
      {"UTF-16, big-endian", std::string("\xFE\xFF\0i\0n", 6), false, "",
       false},
      // Without a mark, by the NULs of the first line.
      {"UTF-16, little-endian, no mark",
       std::string("i\0n\0.\0t\0\r\0\n\0p\0", 14), false, "", false},
      {"UTF-16, big-endian, no mark",
       std::string("\0i\0n\0.\0t\0\r\0\n\0p", 14), false, "", false},
      {"UTF-16 of one line, no mark", std::string("i\0n\0", 4), false, "",
       false},
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : {std::size_t{1}, memory_platform::kNever}) {
      os_ = std::make_unique<memory_platform>();
      reports_.clear();
      os_->files[kSettingsFile] = c.file;
      os_->system_code_page = c.multibyte_code_page ? 932 : 1252;
      os_->read_chunk = chunk;
      const std::string label =
          std::string(c.label) + (chunk == 1 ? ", one byte a read" : "");
      settings got = load();
      EXPECT_EQ(stdout_, "initializing.\r\n") << label;
      EXPECT_EQ(os_->utf8_names, c.utf8_names) << label;
      if (c.values.empty()) {
        EXPECT_FALSE(origin_.usable) << label;
        EXPECT_EQ(reports_,
                  std::vector<std::string>{
                      "cannot read 'quorle_cut.ini': it is UTF-16 "
                      "text; save it as UTF-8 text"})
            << label;
      } else {
        EXPECT_TRUE(origin_.usable) << label;
        EXPECT_EQ(show(got), c.values) << label;
        EXPECT_TRUE(reports_.empty()) << label;
      }
    }
  }
}

// Text in a code page of two-byte characters can look like UTF-8 (the
// half-width katakana of Shift-JIS C3 BD are U+00FD in UTF-8): there a file
// without a mark keeps its names as bytes, and a warning gives the remedy.
TEST_F(SettingsTest, TwoByteCodePagesKeepNamesAsBytes) {
  static const struct {
    unsigned code_page;
    bool utf8_names;
  } cases[] = {{932, false}, {936, false}, {949, false}, {950, false},
               {1252, true}, {437, true},  {0, true}};
  for (const auto& c : cases) {
    os_ = std::make_unique<memory_platform>();
    warnings_.clear();
    os_->files[kSettingsFile] = "in.txt\n\xC3\xBD\nK\ntxt\n";
    os_->system_code_page = c.code_page;
    load();
    EXPECT_EQ(os_->utf8_names, c.utf8_names) << c.code_page;
    const std::string warning =
        "'quorle_cut.ini' is read as code page " + std::to_string(c.code_page) +
        " text, though it looks like UTF-8; save it as UTF-8 with a byte "
        "order mark to have it read as UTF-8";
    EXPECT_EQ(warnings_, c.utf8_names ? std::vector<std::string>()
                                      : std::vector<std::string>{warning})
        << c.code_page;
  }
  // ASCII alone, or a mark, leaves nothing to warn of.
  for (const char* file :
       {"in.txt\np\nK\ntxt\n", "\xEF\xBB\xBFi\n\xC3\xBD\nK\nt\n"}) {
    os_ = std::make_unique<memory_platform>();
    warnings_.clear();
    os_->files[kSettingsFile] = file;
    os_->system_code_page = 932;
    load();
    EXPECT_TRUE(warnings_.empty()) << file;
  }
}

// UTF-32 text is told as what it is, by its mark or by the NULs of its
// first line, and refused as UTF-16 text is.
TEST_F(SettingsTest, Utf32TextIsRefusedAsUtf32) {
  static const struct {
    const char* label;
    std::string file;
  } cases[] = {
      {"little-endian", std::string("\xFF\xFE\0\0i\0\0\0\n\0\0\0", 12)},
      {"big-endian", std::string("\0\0\xFE\xFF\0\0\0i\0\0\0\n", 12)},
      {"little-endian, no mark",
       std::string("i\0\0\0n\0\0\0\n\0\0\0p\0\0\0", 16)},
      {"big-endian, no mark", std::string("\0\0\0i\0\0\0n\0\0\0\n\0\0\0p", 16)},
  };
  for (const auto& c : cases) {
    os_ = std::make_unique<memory_platform>();
    reports_.clear();
    os_->files[kSettingsFile] = c.file;
    load();
    EXPECT_FALSE(origin_.usable) << c.label;
    EXPECT_EQ(reports_,
              std::vector<std::string>{
                  "cannot read 'quorle_cut.ini': it is UTF-32 text; "
                  "save it as UTF-8 text"})
        << c.label;
  }
}

// Answers that end early name what is missing by its question; without a
// keyword the values are not for use, as no cut may take every line for
// one. No answer at all is told by the cut, which names no input.
TEST_F(SettingsTest, AnswersThatEndEarly) {
  const std::string gave = "standard input gave ";
  static const struct {
    std::string answers;
    std::vector<std::string> failures;
    std::vector<std::string> warnings;
  } cases[] = {
      {"", {}, {}},
      {"in.txt\n",
       {"cannot cut: " + gave +
        "1 answer of 4, none for the piece prefix, the keyword and the "
        "extension"},
       {}},
      {"in.txt p\n",
       {"cannot cut: " + gave +
        "2 answers of 4, none for the keyword and the extension"},
       {}},
      {"in.txt p K\n", {}, {gave + "3 answers of 4, none for the extension"}},
      {"in.txt p K txt\n", {}, {}},
      {"in.txt p K .txt\n",
       {},
       {"the extension '.txt' begins with a '.', and the pieces' names end "
        "in '..txt': write it without its '.'"}},
  };
  for (const auto& c : cases) {
    os_ = std::make_unique<memory_platform>();
    reports_.clear();
    warnings_.clear();
    os_->standard_input_data = c.answers;
    load();
    EXPECT_EQ(reports_, c.failures) << c.answers;
    EXPECT_EQ(warnings_, c.warnings) << c.answers;
    EXPECT_EQ(origin_.usable, c.failures.empty()) << c.answers;
  }
}

// A settings file named is read as quorle_cut.ini is; one that cannot be
// opened is a failure, and no question is asked.
TEST_F(SettingsTest, NamedSettingsFile) {
  os_->files["job.ini"] = "in\nout\nkey\next\n";
  os_->standard_input_data = "a b c d\n";
  console con(*os_);
  settings_loader job(*os_, con, std::string("job.ini"));
  EXPECT_EQ(show(job.load({}, &origin_)), "[in][out][key][ext][][]");
  EXPECT_EQ(origin_.file, "job.ini");
  EXPECT_TRUE(origin_.usable);
  std::vector<std::string> failures;
  settings_loader missing(*os_, con, std::string("none.ini"));
  EXPECT_EQ(
      show(missing.load({[&](const std::string& m) { failures.push_back(m); }},
                        &origin_)),
      "[][][][][][]");
  EXPECT_FALSE(origin_.usable);
  EXPECT_EQ(failures, std::vector<std::string>{
                          "cannot open 'none.ini': No such file or directory"});
  con.finish(nullptr);
  EXPECT_EQ(os_->standard_output_data, "initializing.\r\n");
}

// A settings file named beyond ASCII, which made names UTF-8 text as the
// command line gave it: the file's names decide their form, and its own name
// goes with them, into the code page where they are its text; where the code
// page lacks a character of it, nothing is cut.
TEST_F(SettingsTest, ANameBeyondAsciiGoesWithTheFormOfTheNames) {
  const std::string settei = "\xE8\xA8\xAD\xE5\xAE\x9A.ini";  // 設定.ini
  const std::string settei_sjis = "\x90\xDD\x92\xE8.ini";
  const std::string job =
      "j\xC3\xB6"
      "b.ini";  // jöb.ini
  const struct {
    const char* label;
    std::string name;
    std::string file;
    bool utf8_names;
    std::string name_after;
    std::vector<std::string> reports;
    std::vector<std::string> warnings;
  } cases[] = {
      {"ASCII names", settei, "in\np\nK\ntxt\n", true, settei, {}, {}},
      {"UTF-8 names, marked",
       settei,
       "\xEF\xBB\xBFin\n\xE7\xAB\xA0\nK\ntxt\n",
       true,
       settei,
       {},
       {}},
      {"Shift-JIS names",
       settei,
       "in\n\x8F\xCD\nK\ntxt\n",
       false,
       settei_sjis,
       {},
       {}},
      // Messages quote the name as the code page's bytes.
      {"Shift-JIS names that look like UTF-8",
       settei,
       "in\n\xC3\xBD\nK\n",
       false,
       settei_sjis,
       {},
       {"'" + settei_sjis +
            "' is read as code page 932 text, though it looks like UTF-8; "
            "save it as UTF-8 with a byte order mark to have it read as UTF-8",
        "'" + settei_sjis + "' ends at line 3: the extension is empty"}},
      {"Shift-JIS names, and a name that code page 932 lacks",
       job,
       "in\n\x8F\xCD\nK\ntxt\n",
       true,
       job,
       {"cannot read '" + job +
        "': its names are code page 932 text, which lacks a character of its "
        "own name; save it as UTF-8 with a byte order mark"},
       {}},
  };
  for (const auto& c : cases) {
    os_ = std::make_unique<memory_platform>();
    reports_.clear();
    warnings_.clear();
    os_->system_code_page = 932;
    os_->code_page_bytes = {{"\xE8\xA8\xAD", "\x90\xDD"},
                            {"\xE5\xAE\x9A", "\x92\xE8"}};
    os_->utf8_names = true;
    os_->files[c.name] = c.file;
    load(c.name);
    EXPECT_EQ(os_->utf8_names, c.utf8_names) << c.label;
    EXPECT_EQ(origin_.file, c.name_after) << c.label;
    EXPECT_EQ(reports_, c.reports) << c.label;
    EXPECT_EQ(warnings_, c.warnings) << c.label;
    EXPECT_EQ(origin_.usable, c.reports.empty()) << c.label;
  }
}

// The check for UTF-8 goes over ASCII a word at a time: a byte that is not
// ASCII is seen wherever it stands in a word, as the lead byte of a UTF-8
// character or as a byte that is no UTF-8 at all.
TEST_F(SettingsTest, EveryByteOfALineCountsForUtf8) {
  for (std::size_t at = 0; at < 16; ++at) {
    const std::string ascii(at, 'a');
    const std::string tail(16, 'z');
    const struct {
      std::string lines;
      bool utf8_names;
    } cases[] = {
        {"in.txt\n" + ascii + "\xC3\xBC-" + tail + "\nK\ntxt\n", true},
        {ascii + "\xE9" + tail + "\n\xC3\xBC\nK\ntxt\n", false},
    };
    for (const auto& c : cases) {
      os_ = std::make_unique<memory_platform>();
      os_->files[kSettingsFile] = c.lines;
      load();
      EXPECT_EQ(os_->utf8_names, c.utf8_names)
          << "byte at " << at << (c.utf8_names ? ", UTF-8" : ", not UTF-8");
    }
  }
}

// Answers to the questions are bytes in the system's code page, as typed.
TEST_F(SettingsTest, AnswersAreNeverTakenForUtf8Names) {
  os_->standard_input_data = "\xC3\xBC.txt p K txt\n";
  EXPECT_EQ(show(load()), "[\xC3\xBC.txt][p][K][txt][][]");
  EXPECT_FALSE(os_->utf8_names);
}

// Typed at a Windows console, the answers come as UTF-8 text: the names stay
// so and reach the system as such, and the keyword takes the code page's
// bytes, or is refused when the code page lacks one of its characters.
TEST_F(SettingsTest, AnswersTypedAsCharactersAtAConsole) {
  const std::string u = "\xC3\xBC", sho = "\xE7\xAB\xA0";  // ü, 章
  const std::string refused =
      "the keyword holds a character that code page 1252 cannot hold";
  const struct {
    const char* label;
    bool on_console;
    unsigned code_page;
    std::string typed;
    std::string values;
    bool utf8_names;
    std::vector<std::string> reports;
  } cases[] = {
      {"names",
       true,
       1252,
       "n" + u + ".txt " + u + sho + " K txt\n",
       "[n" + u + ".txt][" + u + sho + "][K][txt][][]",
       true,
       {}},
      {"a keyword in code page 1252",
       true,
       1252,
       "n.txt p " + u + "K txt\n",
       "[n.txt][p][\xFCK][txt][][]",
       true,
       {}},
      {"a keyword in code page 932",
       true,
       932,
       "n.txt p " + sho + " txt\n",
       "[n.txt][p][\x8F\xCD][txt][][]",
       true,
       {}},
      {"a keyword that code page 1252 lacks",
       true,
       1252,
       "n.txt p " + sho + " txt\n",
       "[n.txt][p][" + sho + "][txt][][]",
       true,
       {refused}},
      {"piped, as bytes",
       false,
       1252,
       "n" + u + ".txt p " + sho + " txt\n",
       "[n" + u + ".txt][p][" + sho + "][txt][][]",
       false,
       {}},
  };
  for (const auto& c : cases) {
    os_ = std::make_unique<memory_platform>();
    reports_.clear();
    os_->character_consoles = true;
    os_->standard_input_console = c.on_console;
    os_->system_code_page = c.code_page;
    os_->code_page_bytes = {{u, "\xFC"}};
    if (c.code_page == 932) os_->code_page_bytes = {{sho, "\x8F\xCD"}};
    os_->standard_input_data = c.typed;
    EXPECT_EQ(show(load()), c.values) << c.label;
    EXPECT_EQ(os_->utf8_names, c.utf8_names) << c.label;
    EXPECT_EQ(reports_, c.reports) << c.label;
    EXPECT_EQ(origin_.usable, c.reports.empty()) << c.label;
  }
}

}  // namespace
}  // namespace quorle_cut
