#include "split/pieces.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "split/split.h"
#include "tests/memory_run.h"
#include "tests/support.h"
#include "textio/memory_platform.h"

namespace quorle_cut {
namespace {

using files = std::map<std::string, std::string>;
using quorle_cut_test::outcome;

const char kIni[] = "in.txt\np\nK\ntxt\n";
const char kInput[] = "a\nKb\nKc\n";

// A run of the settings "in.txt", "p", "K", "txt" (no header, no footer)
// over the three lines a, Kb, Kc, on a platform that `arrange` sets up.
outcome run_with(const std::function<void(memory_platform&)>& arrange,
                 run_mode mode = run_mode::kCut, std::size_t block = 4096) {
  memory_platform os;
  os.files = {{kSettingsFile, kIni}, {"in.txt", kInput}};
  arrange(os);
  return quorle_cut_test::run_on(os, block, mode);
}

const std::string kThree = "initializing.\r\nstart\r\n3 files has made.";

// What a dry run prints, given with CR LF line ends.
std::string dry(const std::string& crlf) {
  return quorle_cut_test::listed(crlf, kSystemLineEnd);
}

// Each way a piece's name can lead to a file that must not be written over:
// that piece is refused and the file is left as it was; every other piece
// is made as usual.
TEST(PieceGuard, RefusesWhatMustBeKept) {
  const char kFolders[] = "in.txt\np\nK\nd/out.txt\n";
  const std::string answered =
      "start\r\n3 files has made." + quorle_cut_test::labels();
  const struct {
    const char* label;
    std::function<void(memory_platform&)> arrange;
    files after;  // besides the settings file and the input
    std::string report;
    const char* ini = kIni;  // none: standard input gives the answers
    std::string out = kThree;
  } cases[] = {
      {"the input, under another name",
       [](memory_platform& os) { os.same_file["p0001.txt"] = "in.txt"; },
       {{"p0000.txt", "a"}, {"p0002.txt", "Kc"}},
       "cannot create 'p0001.txt': it is the input file"},
      // The settings name the input ./p0001.txt.
      {"the input, a piece's name spelled another way",
       [](memory_platform& os) {
         os.files["p0001.txt"] = kInput;
         os.same_file["./p0001.txt"] = "p0001.txt";
       },
       {{"p0000.txt", "a"}, {"p0001.txt", kInput}, {"p0002.txt", "Kc"}},
       "cannot create 'p0001.txt': it is the input file",
       "./p0001.txt\np\nK\ntxt\n"},
      {"the settings file, under another name",
       [](memory_platform& os) { os.same_file["p0001.txt"] = kSettingsFile; },
       {{"p0000.txt", "a"}, {"p0002.txt", "Kc"}},
       "cannot create 'p0001.txt': it is the settings file"},
      {"the settings file, through a link",
       [](memory_platform& os) {
         os.symbolic_links["p0002.txt"] = kSettingsFile;
       },
       {{"p0000.txt", "a"}, {"p0001.txt", "Kb"}},
       "cannot create 'p0002.txt': it is the settings file"},
      {"standard output, redirected to a piece",
       [](memory_platform& os) {
         os.files["p0000.txt"] = "the report";
         os.standard_output_file = "p0000.txt";
       },
       {{"p0000.txt", "the report"}, {"p0001.txt", "Kb"}, {"p0002.txt", "Kc"}},
       "cannot create 'p0000.txt': it is standard output"},
      {"standard error, redirected to a piece",
       [](memory_platform& os) {
         os.files["p0001.txt"] = "the errors";
         os.standard_error_file = "p0001.txt";
       },
       {{"p0000.txt", "a"}, {"p0001.txt", "the errors"}, {"p0002.txt", "Kc"}},
       "cannot create 'p0001.txt': it is standard error"},
      {"a device that Windows keeps a name for",
       [](memory_platform& os) {
         os.reserved_names.insert("p0001.txt");
         os.files["p0001.txt"] = "";  // what the device is given
       },
       {{"p0000.txt", "a"}, {"p0001.txt", ""}, {"p0002.txt", "Kc"}},
       "cannot create 'p0001.txt': Windows reserves this name for a device"},
      {"an earlier piece, through a hard link left from earlier work",
       [](memory_platform& os) {
         os.same_file["p0001.txt"] = "p0000.txt";
         os.link_count["p0000.txt"] = 2;
       },
       {{"p0000.txt", "a"}, {"p0002.txt", "Kc"}},
       "cannot create 'p0001.txt': it is 'p0000.txt', a piece of this run"},
      {"an earlier piece, through a symbolic link to it",
       [](memory_platform& os) {
         os.symbolic_links["p0001.txt"] = "p0000.txt";
       },
       {{"p0000.txt", "a"}, {"p0002.txt", "Kc"}},
       "cannot create 'p0001.txt': it is 'p0000.txt', a piece of this run"},
      {"a later piece that an earlier one went into through a link",
       [](memory_platform& os) {
         os.symbolic_links["p0000.txt"] = "p0001.txt";
         os.files["p0001.txt"] = "old";
       },
       {{"p0001.txt", "a"}, {"p0002.txt", "Kc"}},
       "cannot create 'p0001.txt': it is 'p0000.txt', a piece of this run"},
      // The extension d/out.txt, and p0002.d a folder link to p0000.d.
      {"an earlier piece, through a folder link between pieces",
       [](memory_platform& os) {
         os.same_file["p0002.d/out.txt"] = "p0000.d/out.txt";
       },
       {{"p0000.d/out.txt", "a"}, {"p0001.d/out.txt", "Kb"}},
       "cannot create 'p0002.d/out.txt': it is 'p0000.d/out.txt', a piece of "
       "this run",
       kFolders},
      // quorle_cut < p0000.txt
      {"the file standard input gave the answers from",
       [](memory_platform& os) {
         os.standard_input_data = os.files["p0000.txt"] = "in.txt p K txt\n";
         os.standard_input_file = "p0000.txt";
       },
       {{"p0000.txt", "in.txt p K txt\n"},
        {"p0001.txt", "Kb"},
        {"p0002.txt", "Kc"}},
       "cannot create 'p0000.txt': it is standard input, which gave the "
       "answers",
       nullptr,
       answered},
      // quorle_cut >> in.txt: no piece would be safe from the run's reading.
      {"the input, as standard output",
       [](memory_platform& os) { os.standard_output_file = "in.txt"; },
       {},
       "cannot open 'in.txt': it is standard output",
       kIni,
       "initializing.\r\n0 files has made."},
      {"a socket",
       [](memory_platform& os) { os.kinds["p0001.txt"] = file_kind::kSocket; },
       {{"p0000.txt", "a"}, {"p0002.txt", "Kc"}},
       "cannot create 'p0001.txt': it is a socket"},
  };
  for (const auto& c : cases) {
    outcome r = run_with([&c](memory_platform& os) {
      if (c.ini == nullptr) {
        os.files.erase(kSettingsFile);
      } else {
        os.files[kSettingsFile] = c.ini;
      }
      c.arrange(os);
    });
    files want = c.after;
    if (c.ini != nullptr) want[kSettingsFile] = c.ini;
    want["in.txt"] = kInput;
    EXPECT_EQ(r.after, want) << c.label;
    EXPECT_EQ(r.out, c.out) << c.label;
    EXPECT_EQ(r.reports, std::vector<std::string>{c.report}) << c.label;
  }
}

// Standard input that gave the answers is known by its identity when it is
// a file or a pipe, and the input cannot be it, for what it held is gone
// into the answers; a terminal can be read again.
TEST(PieceGuard, TheInputIsNeverTheStandardInputThatGaveTheAnswers) {
  const struct {
    const char* label;
    bool console;
    std::string file;  // what standard input is redirected from
    bool refused;
  } cases[] = {
      {"a pipe", false, "", true},
      {"a file", false, "in.txt", true},
      {"a terminal", true, "", false},
  };
  for (const auto& c : cases) {
    outcome r = run_with([&c](memory_platform& os) {
      os.files.erase(kSettingsFile);
      os.standard_input_data = "in.txt p K txt\n";
      os.standard_input_console = c.console;
      os.standard_input_file = c.file;
      // A pipe or a terminal: the stream's own identity.
      if (c.file.empty()) os.ids["in.txt"] = {0, 1};
    });
    if (c.refused) {
      EXPECT_EQ(r.reports,
                std::vector<std::string>{
                    "cannot open 'in.txt': it is standard input, which gave "
                    "the answers"})
          << c.label;
      EXPECT_EQ(r.out, "0 files has made." + quorle_cut_test::labels())
          << c.label;
    } else {
      EXPECT_TRUE(r.reports.empty()) << c.label;
      EXPECT_EQ(r.after.count("p0002.txt"), 1u) << c.label;
    }
  }
}

// What only looks like a file to keep is written as usual.
TEST(PieceGuard, TakesWhatNeedNotBeKept) {
  const struct {
    const char* label;
    std::function<void(memory_platform&)> arrange;
  } cases[] = {
      // Two files with the same number on two volumes are two files.
      {"the input's file number, on another volume",
       [](memory_platform& os) {
         os.files["p0001.txt"] = "old";
         os.ids["in.txt"] = {1, 7};
         os.ids["p0001.txt"] = {2, 7};
       }},
      {"a FIFO and a device",
       [](memory_platform& os) {
         os.kinds["p0000.txt"] = file_kind::kFifo;
         os.kinds["p0001.txt"] = file_kind::kDevice;
       }},
      // A folder restored from a hard-link backup: every piece has a second
      // name elsewhere.
      {"every piece with another hard link",
       [](memory_platform& os) {
         for (const char* name : {"p0000.txt", "p0001.txt", "p0002.txt"}) {
           os.files[name] = "old";
           os.link_count[name] = 2;
         }
       }},
      {"standard output a pipe, standard error a terminal",
       [](memory_platform&) {}},
      // An editor saves the settings file by a rename during the run, and a
      // piece gets the number the old file had.
      {"the settings file's number, freed and given to a piece",
       [](memory_platform& os) {
         os.fault["p0001.txt"].saved_by_rename = kSettingsFile;
       }},
      // The pieces are remembered once a link is met; then another program
      // saves the first piece anew.
      {"an earlier piece's number, freed and given to a later piece",
       [](memory_platform& os) {
         os.files["p0000.txt"] = "old";
         os.link_count["p0000.txt"] = 2;
         os.fault["p0002.txt"].saved_by_rename = "p0000.txt";
       }},
  };
  for (const auto& c : cases) {
    outcome r = run_with(c.arrange);
    EXPECT_EQ(r.after.at("p0000.txt"), "a") << c.label;
    EXPECT_EQ(r.after.at("p0001.txt"), "Kb") << c.label;
    EXPECT_EQ(r.after.at("p0002.txt"), "Kc") << c.label;
    EXPECT_EQ(r.out, kThree) << c.label;
    EXPECT_TRUE(r.reports.empty()) << c.label << ": " << r.reports[0];
  }
}

// One failure met by every piece is told ten times, then counted, and the
// count told at the end; failures of another kind are folded on their own,
// in the order they first came.
TEST(PieceFailures, TheSameFailureIsToldTenTimesThenCounted) {
  std::string input;
  for (int i = 0; i < 29; ++i) input += "K\n";
  outcome r = run_with([&input](memory_platform& os) {
    os.files["in.txt"] = input;
    for (int i = 0; i < 30; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "p%04d.txt", i);
      if (i % 2 == 0) {
        os.fault[name].create_fails = "No such file or directory";
      } else if (i < 26) {
        os.fault[name].write_limit = 0;
      }
    }
  });
  std::vector<std::string> want;
  for (int i = 0; i < 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%04d.txt", i);
    want.push_back(
        std::string("cannot ") + (i % 2 == 0 ? "create '" : "write '") + name +
        "': " +
        (i % 2 == 0 ? "No such file or directory" : "No space left on device"));
  }
  want.push_back(
      "5 more pieces could not be created: No such file or directory (the "
      "last 'p0028.txt')");
  want.push_back(
      "3 more pieces could not be written: No space left on device (the last "
      "'p0025.txt')");
  EXPECT_EQ(r.reports, want);
  EXPECT_EQ(r.out, "initializing.\r\nstart\r\n30 files has made.");
  EXPECT_EQ(r.after.at("p0027.txt"), "K");
}

// Failures are alike only in verb and reason both: a create and a write
// that fail for the same reason are counted apart, each with its own verb.
TEST(PieceFailures, TheSameReasonWithAnotherVerbIsAnotherFailure) {
  std::string input;
  for (int i = 0; i < 23; ++i) input += "K\n";
  outcome r = run_with([&input](memory_platform& os) {
    os.files["in.txt"] = input;
    for (int i = 0; i < 24; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "p%04d.txt", i);
      if (i % 2 == 0) {
        os.fault[name].create_fails = "No space left on device";
      } else {
        os.fault[name].write_limit = 0;
      }
    }
  });
  ASSERT_EQ(r.reports.size(), 22u);
  EXPECT_EQ(r.reports[20],
            "2 more pieces could not be created: No space left on device (the "
            "last 'p0022.txt')");
  EXPECT_EQ(r.reports[21],
            "2 more pieces could not be written: No space left on device (the "
            "last 'p0023.txt')");
}

// Refusals that name each another earlier piece are alike all the same:
// counted after ten, and the count tells what they share.
TEST(PieceFailures, RefusalsAsEarlierPiecesFoldWhateverPieceTheyName) {
  std::string input;
  for (int i = 0; i < 23; ++i) input += "K\n";
  outcome r = run_with([&input](memory_platform& os) {
    os.files["in.txt"] = input;
    for (int i = 1; i < 24; i += 2) {
      char name[16], earlier[16];
      std::snprintf(name, sizeof name, "p%04d.txt", i);
      std::snprintf(earlier, sizeof earlier, "p%04d.txt", i - 1);
      os.symbolic_links[name] = earlier;
    }
  });
  ASSERT_EQ(r.reports.size(), 11u);
  EXPECT_EQ(
      r.reports[9],
      "cannot create 'p0019.txt': it is 'p0018.txt', a piece of this run");
  EXPECT_EQ(r.reports[10],
            "2 more pieces could not be created: it is an earlier piece of "
            "this run (the last 'p0023.txt')");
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

// Only files are left from an earlier run: the list ends at the first
// number whose name leads to no file, or to a FIFO or a device (a name
// that Windows keeps for a device leads to it whatever the number).
TEST(DryRun, FilesLeftFromAnEarlierRunEndAtAnythingElse) {
  outcome r = run_with(
      [](memory_platform& os) {
        os.files["p0003.txt"] = "old";
        os.kinds["p0004.txt"] = file_kind::kDevice;
        os.files["p0005.txt"] = "not next";
      },
      run_mode::kDryRun);
  EXPECT_EQ(r.out,
            dry("initializing.\r\nstart\r\n'p0000.txt': 1 bytes, new\r\n"
                "'p0001.txt': 2 bytes, new\r\n'p0002.txt': 2 bytes, new\r\n"
                "'p0003.txt': left from an earlier run\r\n3 files would be "
                "made."));
  EXPECT_TRUE(r.reports.empty());
}

// A name after the last piece that leads to a file the run keeps, or to one
// already listed (Windows takes p0001.d/../x for x whatever the number), is
// no file of an earlier run, and the list ends there.
TEST(DryRun, FilesLeftFromAnEarlierRunAreFilesOfTheirOwn) {
  const struct {
    const char* label;
    std::function<void(memory_platform&)> arrange;
    std::string left;
  } cases[] = {
      {"a name of the settings file",
       [](memory_platform& os) { os.same_file["p0003.txt"] = kSettingsFile; },
       ""},
      {"a second name of a file listed",
       [](memory_platform& os) {
         os.files["p0003.txt"] = "old";
         os.same_file["p0004.txt"] = "p0003.txt";
       },
       "'p0003.txt': left from an earlier run\r\n"},
  };
  for (const auto& c : cases) {
    outcome r = run_with(c.arrange, run_mode::kDryRun);
    EXPECT_EQ(r.out,
              dry("initializing.\r\nstart\r\n'p0000.txt': 1 bytes, new\r\n"
                  "'p0001.txt': 2 bytes, new\r\n'p0002.txt': 2 bytes, new\r\n" +
                  c.left + "3 files would be made."))
        << c.label;
    EXPECT_TRUE(r.reports.empty()) << c.label;
  }
}

// What the dry run foresees, from what it can look up, is what the run then
// meets: the same failures told in the same words, and what is left.
TEST(DryRun, ForeseesWhatTheRunMeets) {
  const struct {
    const char* label;
    std::function<void(memory_platform&)> arrange;
    std::string lines;  // of the dry run, between start and the count
    std::vector<std::string> reports;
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
        "cannot create 'p0002.txt': Permission denied"}},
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
        "run"}},
      {"a link to nothing under a later piece's name",
       [](memory_platform& os) {
         os.symbolic_links["p0000.txt"] = "p0002.txt";
       },
       "'p0000.txt': 1 bytes, through a link to 'p0002.txt', new\r\n"
       "'p0001.txt': 2 bytes, new\r\n'p0002.txt': 2 bytes, would fail\r\n",
       {"cannot create 'p0002.txt': it is 'p0000.txt', a piece of this "
        "run"}},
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
       {}},
  };
  for (const auto& c : cases) {
    const outcome dry = run_with(c.arrange, run_mode::kDryRun);
    const outcome cut = run_with(c.arrange);
    EXPECT_EQ(dry.out,
              quorle_cut_test::listed("initializing.\r\nstart\r\n" + c.lines +
                                          "3 files would be made.",
                                      kSystemLineEnd))
        << c.label;
    EXPECT_EQ(dry.reports, c.reports) << c.label;
    EXPECT_EQ(cut.reports, c.reports) << c.label;
  }
}

}  // namespace
}  // namespace quorle_cut
