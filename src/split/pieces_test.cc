#include "split/pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "split/split.h"
#include "tests/support.h"
#include "tests/three_pieces.h"
#include "textio/memory_platform.h"

namespace quorle_cut {
namespace {

using quorle_cut_test::dry;
using quorle_cut_test::files;
using quorle_cut_test::kIni;
using quorle_cut_test::kInput;
using quorle_cut_test::kThree;
using quorle_cut_test::outcome;
using quorle_cut_test::run_with;

// One failure met by every piece is told ten times, then counted, and the
// count told at the end; failures of another kind are folded on their own,
// in the order they first came; last comes how many pieces failed. Failures are
// alike in verb and reason both, the file a reason quotes aside (from its first
// quote mark to its last): refusals that each name another earlier piece are
// alike all the same.
TEST(PieceFailures, AlikeAreToldTenTimesThenCounted) {
  const auto name = [](const std::string& prefix, int i) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", i);
    return prefix + digits + ".txt";
  };
  // Creates that fail and writes that fail, one after the other.
  std::vector<std::string> twenty;
  for (int i = 0; i < 20; ++i) {
    twenty.push_back(
        i % 2 == 0
            ? "cannot create '" + name("p", i) + "': No such file or directory"
            : "cannot write '" + name("p", i) + "': No space left on device");
  }
  twenty.push_back(
      "5 more pieces could not be created: No such file or directory (the "
      "last 'p0028.txt')");
  twenty.push_back(
      "3 more pieces could not be written: No space left on device (the last "
      "'p0025.txt')");
  twenty.push_back("28 of 30 pieces were not written");
  const struct {
    const char* label;
    std::string prefix;
    int pieces;
    std::function<void(memory_platform&, int i, const std::string& name)>
        fault;  // of piece i
    std::size_t told;
    std::vector<std::string> last;  // the last reports, or all of them
    const char* whole = nullptr;    // a piece written all the same
  } cases[] = {
      {"creates and writes that fail, each for one reason", "p", 30,
       [](memory_platform& os, int i, const std::string& piece) {
         if (i % 2 == 0) {
           os.fault[piece].create_fails = "No such file or directory";
         } else if (i < 26) {
           os.fault[piece].write_limit = 0;
         }
       },
       23, twenty, "p0027.txt"},
      {"the same reason with another verb",
       "p",
       24,
       [](memory_platform& os, int i, const std::string& piece) {
         if (i % 2 == 0) {
           os.fault[piece].create_fails = "No space left on device";
         } else {
           os.fault[piece].write_limit = 0;
         }
       },
       23,
       {"2 more pieces could not be created: No space left on device (the "
        "last 'p0022.txt')",
        "2 more pieces could not be written: No space left on device (the "
        "last 'p0023.txt')",
        "24 of 24 pieces were not written"}},
      {"refusals as earlier pieces, whatever piece they name",
       "p",
       24,
       [&name](memory_platform& os, int i, const std::string& piece) {
         if (i % 2 == 1) os.symbolic_links[piece] = name("p", i - 1);
       },
       12,
       {"cannot create 'p0019.txt': it is 'p0018.txt', a piece of this run",
        "2 more pieces could not be created: it is an earlier piece of this "
        "run (the last 'p0023.txt')",
        "12 of 24 pieces were not written"}},
      // A name with a quote mark is quoted in double quotes.
      {"refusals as earlier pieces whose names hold a quote mark",
       "Bob's ",
       24,
       [&name](memory_platform& os, int i, const std::string& piece) {
         if (i % 2 == 1) os.symbolic_links[piece] = name("Bob's ", i - 1);
       },
       12,
       {"cannot create " + quote_name(name("Bob's ", 19)) + ": it is " +
            quote_name(name("Bob's ", 18)) + ", a piece of this run",
        "2 more pieces could not be created: it is an earlier piece of this "
        "run (the last " +
            quote_name(name("Bob's ", 23)) + ")",
        "12 of 24 pieces were not written"}},
      // With a $ as well, in single quotes, 'Bob'\''s $0018.txt': what is
      // taken out runs to the last quote mark, not to the second.
      {"refusals as earlier pieces whose names hold a quote mark and a $",
       "Bob's $",
       24,
       [&name](memory_platform& os, int i, const std::string& piece) {
         if (i % 2 == 1) os.symbolic_links[piece] = name("Bob's $", i - 1);
       },
       12,
       {"cannot create 'Bob'\\''s $0019.txt': it is 'Bob'\\''s $0018.txt', a "
        "piece of this run",
        "2 more pieces could not be created: it is an earlier piece of this "
        "run (the last 'Bob'\\''s $0023.txt')",
        "12 of 24 pieces were not written"}},
  };
  for (const auto& c : cases) {
    outcome r = run_with([&](memory_platform& os) {
      os.files[kSettingsFile] = "in.txt\n" + c.prefix + "\nK\ntxt\n";
      os.files["in.txt"].clear();
      for (int i = 0; i < c.pieces; ++i) {
        if (i > 0) os.files["in.txt"] += "K\n";
        c.fault(os, i, name(c.prefix, i));
      }
    });
    ASSERT_EQ(r.reports.size(), c.told) << c.label;
    EXPECT_EQ(std::vector<std::string>(r.reports.end() - c.last.size(),
                                       r.reports.end()),
              c.last)
        << c.label;
    EXPECT_EQ(r.out, "initializing.\r\nstart\r\n" + std::to_string(c.pieces) +
                         " files has made.")
        << c.label;
    if (c.whole != nullptr) {
      EXPECT_EQ(r.after.at(c.whole), "K") << c.label;
    }
  }
}

// Memory that runs out is told in one line that names what was being read,
// and the count follows as after any failure.
TEST(OutOfMemory, IsToldOnceWithWhatWasBeingRead) {
  const struct {
    const char* label;
    std::function<void(memory_platform&)> arrange;
    std::string out;
    std::string report;
    run_mode mode = run_mode::kCut;
  } cases[] = {
      {"the settings file",
       [](memory_platform& os) {
         os.fault[kSettingsFile].memory_fails_after = 2;
       },
       "initializing.\r\n0 files has made.",
       "out of memory while reading 'quorle_cut.ini'"},
      {"the answers",
       [](memory_platform& os) {
         os.files.erase(kSettingsFile);
         os.standard_input_data = "in.txt p K txt\n";
         os.standard_input_memory_fails_after = 3;
       },
       "0 files has made." + quorle_cut_test::labels(1),
       "out of memory while reading standard input"},
      {"the input",
       [](memory_platform& os) { os.fault["in.txt"].memory_fails_after = 4; },
       "initializing.\r\nstart\r\n2 files has made.",
       "out of memory while reading 'in.txt'"},
      // The piece being counted is closed as in a run, and nothing is told
      // of it.
      {"the input, in a dry run",
       [](memory_platform& os) { os.fault["in.txt"].memory_fails_after = 4; },
       "initializing.\r\nstart\r\n'p0000.txt': 1 bytes, new\r\n"
       "2 files would be made.",
       "out of memory while reading 'in.txt'", run_mode::kDryRun},
  };
  for (const auto& c : cases) {
    outcome r = run_with(c.arrange, c.mode, 1);
    EXPECT_EQ(r.out, c.mode == run_mode::kDryRun ? dry(c.out) : c.out)
        << c.label;
    EXPECT_EQ(r.reports, std::vector<std::string>{c.report}) << c.label;
  }
}

// A dry run tells each piece's size as the run would write it, wherever the
// read blocks fall, and changes no file.
TEST(DryRun, SizesAreThoseOfTheRunWhateverTheBlockSize) {
  const std::string settings = "in.txt\r\np\r\nKEY\r\ntxt\r\n<\r\n%>\r\n%";
  const std::string input =
      "a\r\n\r\nbKEYc\r\n" + std::string(300, 'x') + "\r\nKEY\r\nlast";
  for (std::size_t block : quorle_cut_test::block_sizes(kFileBlock)) {
    const auto arrange = [&](memory_platform& os) {
      os.files = {{kSettingsFile, settings}, {"in.txt", input}};
      os.files["p0001.txt"] = "old";
    };
    outcome cut = run_with(arrange, run_mode::kCut, block);
    memory_platform before;
    arrange(before);
    outcome dry = run_with(arrange, run_mode::kDryRun, block);
    EXPECT_EQ(dry.after, before.files) << "block " << block;
    EXPECT_EQ(dry.out,
              quorle_cut_test::listed(
                  "initializing.\r\nstart\r\n'p0000.txt': " +
                      std::to_string(cut.after.at("p0000.txt").size()) +
                      " bytes, new\r\n'p0001.txt': " +
                      std::to_string(cut.after.at("p0001.txt").size()) +
                      " bytes, replaces a file of 3 bytes\r\n'p0002.txt': " +
                      std::to_string(cut.after.at("p0002.txt").size()) +
                      " bytes, new\r\n3 files would be made.",
                  kSystemLineEnd))
        << "block " << block;
    EXPECT_TRUE(dry.reports.empty()) << "block " << block;
  }
}

// The names after the last piece that the dry run lists, and the run's
// warning counts, follow one rule: they go on while each is a file or a link
// to nothing; a name a piece is written into is listed as such and not
// counted; a file the run keeps is skipped; and a name that is the one
// before it under another name ends them (a second hard link, or Windows
// taking p0004.d/../x for x as it took p0003.d/../x). Two symbolic links
// are two files, each left over, wherever they lead.
TEST(DryRun, FilesLeftFromAnEarlierRunFollowOneRule) {
  const std::string kNew =
      "'p0000.txt': 1 bytes, new\r\n'p0001.txt': 2 bytes, new\r\n"
      "'p0002.txt': 2 bytes, new\r\n";
  const std::string left = ": left from an earlier run\r\n";
  const struct {
    const char* label;
    std::function<void(memory_platform&)> arrange;
    std::string listed;   // after the pieces
    std::string warning;  // of the run and the dry run alike
    std::string pieces = "";
  } cases[] = {
      {"a file, then a device",
       [](memory_platform& os) {
         os.files["p0003.txt"] = "old";
         os.kinds["p0004.txt"] = file_kind::kDevice;
         os.files["p0005.txt"] = "not next";
       },
       "'p0003.txt'" + left, "1 file left from an earlier run, 'p0003.txt'"},
      {"a name of the settings file, then a file",
       [](memory_platform& os) {
         os.same_file["p0003.txt"] = kSettingsFile;
         os.files["p0004.txt"] = "old";
       },
       "'p0004.txt'" + left, "1 file left from an earlier run, 'p0004.txt'"},
      // quorle_cut > p0003.txt
      {"standard output, then a file",
       [](memory_platform& os) {
         os.files["p0003.txt"] = "";
         os.standard_output_file = "p0003.txt";
         os.files["p0004.txt"] = "old";
       },
       "'p0004.txt'" + left, "1 file left from an earlier run, 'p0004.txt'"},
      {"a second name of a file listed",
       [](memory_platform& os) {
         os.files["p0003.txt"] = "old";
         os.same_file["p0004.txt"] = "p0003.txt";
         os.files["p0005.txt"] = "not next";
       },
       "'p0003.txt'" + left, "1 file left from an earlier run, 'p0003.txt'"},
      {"a link to the next name, a file",
       [](memory_platform& os) {
         os.symbolic_links["p0003.txt"] = "p0004.txt";
         os.files["p0004.txt"] = "old";
       },
       "'p0003.txt'" + left + "'p0004.txt'" + left,
       "2 files left from an earlier run, 'p0003.txt' to 'p0004.txt'"},
      {"a link to nothing",
       [](memory_platform& os) { os.symbolic_links["p0003.txt"] = "gone.txt"; },
       "'p0003.txt'" + left, "1 file left from an earlier run, 'p0003.txt'"},
      {"two links to one missing name, then a file",
       [](memory_platform& os) {
         os.symbolic_links["p0003.txt"] = "gone.txt";
         os.symbolic_links["p0004.txt"] = "gone.txt";
         os.files["p0005.txt"] = "b";
       },
       "'p0003.txt'" + left + "'p0004.txt'" + left + "'p0005.txt'" + left,
       "3 files left from an earlier run, 'p0003.txt' to 'p0005.txt'"},
      {"two links to one file",
       [](memory_platform& os) {
         os.files["other.txt"] = "old";
         os.symbolic_links["p0003.txt"] = "other.txt";
         os.symbolic_links["p0004.txt"] = "other.txt";
       },
       "'p0003.txt'" + left + "'p0004.txt'" + left,
       "2 files left from an earlier run, 'p0003.txt' to 'p0004.txt'"},
      {"a link to a folder",
       [](memory_platform& os) {
         os.kinds["d"] = file_kind::kFolder;
         os.symbolic_links["p0003.txt"] = "d";
         os.files["p0004.txt"] = "not next";
       },
       "", ""},
      {"a link to a FIFO",
       [](memory_platform& os) {
         os.kinds["fifo"] = file_kind::kFifo;
         os.symbolic_links["p0003.txt"] = "fifo";
         os.files["p0004.txt"] = "not next";
       },
       "", ""},
      {"a link into a piece's file",
       [](memory_platform& os) {
         os.files["p0001.txt"] = "old";
         os.symbolic_links["p0003.txt"] = "p0001.txt";
       },
       "'p0003.txt': written through 'p0001.txt'\r\n", "",
       "'p0000.txt': 1 bytes, new\r\n"
       "'p0001.txt': 2 bytes, replaces a file of 3 bytes\r\n"
       "'p0002.txt': 2 bytes, new\r\n"},
      {"a link to the name of a piece not made yet",
       [](memory_platform& os) {
         os.symbolic_links["p0003.txt"] = "p0002.txt";
         os.files["p0004.txt"] = "old";
       },
       "'p0003.txt': written through 'p0002.txt'\r\n'p0004.txt'" + left,
       "1 file left from an earlier run, 'p0004.txt'"},
      {"every later name a name of piece 0's file",
       [](memory_platform& os) {
         for (const char* name : {"p0003.txt", "p0004.txt", "p0005.txt"}) {
           os.same_file[name] = "p0000.txt";
         }
       },
       "'p0003.txt': written through 'p0000.txt'\r\n", ""},
  };
  for (const auto& c : cases) {
    for (run_mode mode : {run_mode::kCut, run_mode::kDryRun}) {
      memory_platform os;
      os.files = {{kSettingsFile, kIni}, {"in.txt", kInput}};
      c.arrange(os);
      std::vector<std::string> reports, warnings;
      run(os,
          {[&](const std::string& m) { reports.push_back(m); },
           [&](const std::string& m) { warnings.push_back(m); }},
          kFileBlock, mode);
      const std::string label =
          std::string(c.label) + (mode == run_mode::kDryRun ? ", dry run" : "");
      if (mode == run_mode::kDryRun) {
        EXPECT_EQ(os.standard_output_data,
                  dry("initializing.\r\nstart\r\n" +
                      (c.pieces.empty() ? kNew : c.pieces) + c.listed +
                      "3 files would be made."))
            << label;
      }
      EXPECT_EQ(warnings, c.warning.empty()
                              ? std::vector<std::string>{}
                              : std::vector<std::string>{c.warning})
          << label;
      EXPECT_TRUE(reports.empty()) << label;
    }
  }
}

// What the dry run foresees, from what it can look up, is what the run then
// meets: the same failures told in the same words, and what is left. The
// dry run's last line counts the pieces that would fail; the run counts
// those that failed after their failures.
TEST(DryRun, ForeseesWhatTheRunMeets) {
  const struct {
    const char* label;
    std::function<void(memory_platform&)> arrange;
    std::string lines;  // of the dry run, between start and the count
    std::vector<std::string> reports;
    std::string count;             // the dry run's last line
    std::string not_written = "";  // the run's last report
  } cases[] = {
      {"a file the user may not write, a new one in a folder not to write",
       [](memory_platform& os) {
         os.files["p0001.txt"] = "old";
         os.fault["p0001.txt"].write_denied = "Permission denied";
         os.fault["p0002.txt"].write_denied = "Permission denied";
       },
       "'p0000.txt': 1 bytes, new\r\n'p0001.txt': 2 bytes, would fail\r\n"
       "'p0002.txt': 2 bytes, would fail\r\n",
       {"cannot create 'p0001.txt': Permission denied",
        "cannot create 'p0002.txt': Permission denied"},
       "3 pieces: 1 file would be made, 2 would fail.",
       "2 of 3 pieces were not written"},
      {"a chain of links to nothing that an earlier piece makes",
       [](memory_platform& os) {
         os.symbolic_links["p0002.txt"] = "p0001.txt";
         os.symbolic_links["p0001.txt"] = "nowhere.txt";
       },
       "'p0000.txt': 1 bytes, new\r\n"
       "'p0001.txt': 2 bytes, through a link to 'nowhere.txt', new\r\n"
       "'p0002.txt': 2 bytes, through a link to 'p0001.txt', would "
       "fail\r\n",
       {"cannot create 'p0002.txt': it is 'p0001.txt', a piece of this "
        "run"},
       "3 pieces: 2 files would be made, 1 would fail.",
       "1 of 3 pieces was not written"},
      {"a link to nothing under a later piece's name",
       [](memory_platform& os) {
         os.symbolic_links["p0000.txt"] = "p0002.txt";
       },
       "'p0000.txt': 1 bytes, through a link to 'p0002.txt', new\r\n"
       "'p0001.txt': 2 bytes, new\r\n'p0002.txt': 2 bytes, would fail\r\n",
       {"cannot create 'p0002.txt': it is 'p0000.txt', a piece of this "
        "run"},
       "3 pieces: 2 files would be made, 1 would fail.",
       "1 of 3 pieces was not written"},
      {"what is left: a link to nothing, a file a piece writes through a "
       "link",
       [](memory_platform& os) {
         os.symbolic_links["p0003.txt"] = "gone.txt";
         os.symbolic_links["p0001.txt"] = "p0004.txt";
         os.symbolic_links["p0006.txt"] = "p0000.txt";
       },
       "'p0000.txt': 1 bytes, new\r\n"
       "'p0001.txt': 2 bytes, through a link to 'p0004.txt', new\r\n"
       "'p0002.txt': 2 bytes, new\r\n'p0003.txt': left from an earlier "
       "run\r\n"
       "'p0004.txt': written through 'p0001.txt'\r\n",
       {},
       "3 files would be made."},
  };
  for (const auto& c : cases) {
    const outcome dry = run_with(c.arrange, run_mode::kDryRun);
    const outcome cut = run_with(c.arrange);
    EXPECT_EQ(dry.out, quorle_cut_test::listed(
                           "initializing.\r\nstart\r\n" + c.lines + c.count,
                           kSystemLineEnd))
        << c.label;
    EXPECT_EQ(dry.reports, c.reports) << c.label;
    std::vector<std::string> reports = c.reports;
    if (!c.not_written.empty()) reports.push_back(c.not_written);
    EXPECT_EQ(cut.reports, reports) << c.label;
  }
}

}  // namespace
}  // namespace quorle_cut
