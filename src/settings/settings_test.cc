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
  settings load() {
    console con(*os_);
    auto report = [this](const std::string& m) { reports_.push_back(m); };
    settings values = load_settings(*os_, con, report, &origin_);
    con.finish(report);
    stdout_ = os_->standard_output_data;
    return values;
  }

  std::unique_ptr<memory_platform> os_ = std::make_unique<memory_platform>();
  settings_origin origin_;
  std::string stdout_;
  std::vector<std::string> reports_;
};

TEST_F(SettingsTest, FileShapes) {
  const std::string long_header(3000, 'h');
  static const struct {
    const char* label;
    std::string file;
    std::string values;
  } cases[] = {
      {"the example", "novel.txt\nchapter\nChapter\ntxt\n=== begin ===\n%\n=== end ===\n%\n",
       "[novel.txt][chapter][Chapter][txt][=== begin ===\n][\n=== end ===\n]"},
      {"CR LF lines",
       "novel.txt\r\nchapter\r\nChapter\r\ntxt\r\n=== begin ===\r\n%\r\n=== end ===\r\n%\r\n",
       "[novel.txt][chapter][Chapter][txt][=== begin ===\n][\n=== end ===\n]"},
      {"empty file", "", "[][][][][][]"},
      {"two lines", "in\nout\n", "[in][out][][][][]"},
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
    EXPECT_TRUE(reports_.empty()) << c.label;
  }
}

TEST_F(SettingsTest, FileReadIsKeptFromThePieces) {
  os_->files[kSettingsFile] = "in\nout\nkey\next\n";
  load();
  EXPECT_TRUE(origin_.from_file);
  EXPECT_TRUE(origin_.usable);
  ASSERT_EQ(origin_.keep.size(), 1u);
  EXPECT_EQ(origin_.keep[0].reason, "it is the settings file");
}

// The values after a read error may be cut short: they are not for use.
TEST_F(SettingsTest, ReadErrorIsReportedAndTheValuesAreNotUsable) {
  os_->files[kSettingsFile] = "in\nout\nkey\next\n";
  os_->read_fails_after[kSettingsFile] = 6;
  EXPECT_EQ(show(load()), "[in][out][][][][]");
  EXPECT_EQ(stdout_, "initializing.\r\n");
  EXPECT_FALSE(origin_.usable);
  EXPECT_EQ(reports_, std::vector<std::string>{
                          "cannot read 'quorle_cut.ini': Input/output error"});
}

// Memory that runs out is told once, with what was being read; the values
// are dropped.
TEST_F(SettingsTest, MemoryThatRunsOutIsReported) {
  static const struct {
    const char* label;
    bool from_file;
    std::string out;
    std::string report;
  } cases[] = {
      {"settings file", true, "initializing.\r\n",
       "out of memory while reading 'quorle_cut.ini'"},
      {"answers", false, labels(2),
       "out of memory while reading standard input"},
  };
  for (const auto& c : cases) {
    os_ = std::make_unique<memory_platform>();
    reports_.clear();
    if (c.from_file) {
      os_->files[kSettingsFile] = "in out\nkey\next\n";
      os_->memory_fails_after[kSettingsFile] = 2;
    } else {
      os_->standard_input_data = "in out key ext\n";
      os_->standard_input_memory_fails_after = 3;
    }
    EXPECT_EQ(show(load()), "[][][][][][]") << c.label;
    EXPECT_EQ(stdout_, c.out) << c.label;
    EXPECT_FALSE(origin_.usable) << c.label;
    EXPECT_EQ(reports_, std::vector<std::string>{c.report}) << c.label;
  }
}

// A read error on standard input is told once and ends the answers for
// good, on a console too; the answers before it stand, and the one it cuts
// short is empty.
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
      EXPECT_TRUE(origin_.usable) << label;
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
  EXPECT_TRUE(origin_.keep.empty());
}

TEST_F(SettingsTest, PromptsOnEmptyInputLeaveFieldsEmpty) {
  EXPECT_EQ(show(load()), "[][][][][][]");
  EXPECT_EQ(stdout_, labels());
}

TEST_F(SettingsTest, FileThatCannotBeOpenedIsReportedThenPrompts) {
  os_->open_fails[kSettingsFile] = "Is a directory";
  os_->standard_input_data = "a b\nc\r\nd";
  EXPECT_EQ(show(load()), "[a][b][c][d][][]");
  EXPECT_EQ(reports_, std::vector<std::string>{
                          "cannot open 'quorle_cut.ini': Is a directory"});
}

}  // namespace
}  // namespace quorle_cut
