#include "split/guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"
#include "split/pieces.h"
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
      // Windows: what its device would be given is kept in "p0001.txt".
      {"a device that Windows keeps a name for",
       [](memory_platform& os) {
         os.name_forms["p0001.txt"] = name_form::kDevice;
         os.files["p0001.txt"] = "";
       },
       {{"p0000.txt", "a"}, {"p0001.txt", ""}, {"p0002.txt", "Kc"}},
       "cannot create 'p0001.txt': Windows reserves this name for a device"},
      {"a stream or a device, by a ':' in the name on Windows",
       [](memory_platform& os) {
         os.name_forms["p0001.txt"] = name_form::kStream;
         os.files["p0001.txt"] = "";
       },
       {{"p0000.txt", "a"}, {"p0001.txt", ""}, {"p0002.txt", "Kc"}},
       "cannot create 'p0001.txt': Windows takes a ':' in a name for a stream "
       "or a device"},
      {"a name in the namespace of Windows' devices",
       [](memory_platform& os) {
         os.name_forms["p0001.txt"] = name_form::kDevicePath;
         os.files["p0001.txt"] = "";
       },
       {{"p0000.txt", "a"}, {"p0001.txt", ""}, {"p0002.txt", "Kc"}},
       "cannot create 'p0001.txt': Windows keeps names that begin \\\\.\\, "
       "\\\\?\\ or \\??\\ for its devices"},
      // A name no list holds: Windows tells by the handle.
      {"a device, by what Windows tells of the open file",
       [](memory_platform& os) {
         os.windows_handles = true;
         os.kinds["p0001.txt"] = file_kind::kDevice;
         os.files["p0001.txt"] = "";
       },
       {{"p0000.txt", "a"}, {"p0001.txt", ""}, {"p0002.txt", "Kc"}},
       "cannot create 'p0001.txt': it is a device"},
      {"a pipe, by what Windows tells of the open file",
       [](memory_platform& os) {
         os.windows_handles = true;
         os.kinds["p0001.txt"] = file_kind::kFifo;
         os.files["p0001.txt"] = "";
       },
       {{"p0000.txt", "a"}, {"p0001.txt", ""}, {"p0002.txt", "Kc"}},
       "cannot create 'p0001.txt': it is a pipe"},
      {"an earlier piece, through a hard link left from earlier work",
       [](memory_platform& os) { os.same_file["p0001.txt"] = "p0000.txt"; },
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
      // quorle_cut < p0000.txt, p0000.txt a FIFO that another program feeds:
      // piece 0 would go into the run's own standard input.
      {"the FIFO standard input gave the answers from",
       [](memory_platform& os) {
         os.standard_input_data = "in.txt p K txt\n";
         os.kinds["p0000.txt"] = file_kind::kFifo;
         os.standard_input_file = "p0000.txt";
       },
       {{"p0000.txt", ""}, {"p0001.txt", "Kb"}, {"p0002.txt", "Kc"}},
       "cannot create 'p0000.txt': it is standard input, which gave the "
       "answers",
       nullptr,
       answered},
      // quorle_cut < p0001.txt, the answers in the settings file.
      {"a file on standard input that gave no answers",
       [](memory_platform& os) {
         os.files["p0001.txt"] = "fed in";
         os.standard_input_file = "p0001.txt";
       },
       {{"p0000.txt", "a"}, {"p0001.txt", "fed in"}, {"p0002.txt", "Kc"}},
       "cannot create 'p0001.txt': it is standard input"},
      // Another program removes p0001.txt, a second name of p0000.txt, once
      // it is open and before it is looked at: one name, one link, and yet
      // piece 0's file.
      {"an earlier piece, through a hard link gone before the look",
       [](memory_platform& os) {
         os.files["p0000.txt"] = "old";
         os.same_file["p0001.txt"] = "p0000.txt";
         os.fault["p0001.txt"].gone_after_open = true;
       },
       {{"p0000.txt", "a"}, {"p0002.txt", "Kc"}},
       "cannot create 'p0001.txt': it is 'p0000.txt', a piece of this run"},
      // Another program saves p0000.txt anew, and p0001.txt is made with the
      // number piece 0's file had: p0002.txt, a link to p0001.txt, is piece
      // 1's file, not piece 0's.
      {"a later piece that took an earlier one's file number, through a link",
       [](memory_platform& os) {
         os.fault["p0001.txt"].saved_by_rename = "p0000.txt";
         os.symbolic_links["p0002.txt"] = "p0001.txt";
       },
       {{"p0000.txt", "a"}, {"p0001.txt", "Kb"}},
       "cannot create 'p0002.txt': it is 'p0001.txt', a piece of this run"},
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
    std::vector<std::string> reports = {c.report};
    if (c.report.rfind("cannot create", 0) == 0) {
      reports.push_back("1 of 3 pieces was not written");
    }
    EXPECT_EQ(r.reports, reports) << c.label;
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
      {"standard output a pipe, standard error a terminal",
       [](memory_platform&) {}},
      // An editor saves the settings file by a rename during the run, and a
      // piece gets the number the old file had.
      {"the settings file's number, freed and given to a piece",
       [](memory_platform& os) {
         os.fault["p0001.txt"].saved_by_rename = kSettingsFile;
       }},
      // Another program saves the first piece anew, and a later piece is
      // made with the number its file had.
      {"an earlier piece's number, freed and given to a later piece",
       [](memory_platform& os) {
         os.files["p0000.txt"] = "old";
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

// The guard remembers every piece's file however many there are: a link
// into an early piece, met hundreds of pieces later, is refused in the run
// and the dry run alike, and the dry run names a left-over link into one.
TEST(PieceGuard, KnowsEveryPieceOfALongRun) {
  const auto name = [](int i) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "p%04d.txt", i);
    return std::string(digits);
  };
  std::string input = "a\n";
  for (int i = 1; i < 300; ++i) input += "K" + std::to_string(i) + "\n";
  const struct {
    const char* label;
    std::function<void(memory_platform&)> arrange;
    std::vector<std::string> reports;
    std::string listed_last = "";  // the dry run's last line of pieces
  } cases[] = {
      {"a hard link of the first piece",
       [&name](memory_platform& os) { os.same_file[name(290)] = name(0); },
       {"cannot create 'p0290.txt': it is 'p0000.txt', a piece of this run"}},
      {"a symbolic link to a piece in the middle",
       [&name](memory_platform& os) {
         os.symbolic_links[name(299)] = name(150);
       },
       {"cannot create 'p0299.txt': it is 'p0150.txt', a piece of this run"}},
      {"a left-over link to an early piece",
       [&name](memory_platform& os) { os.symbolic_links[name(300)] = name(7); },
       {},
       "'p0300.txt': written through 'p0007.txt'\r\n"},
  };
  for (const auto& c : cases) {
    for (const run_mode mode : {run_mode::kCut, run_mode::kDryRun}) {
      const bool dry_run = mode == run_mode::kDryRun;
      memory_platform os;
      os.files = {{kSettingsFile, kIni}, {"in.txt", input}};
      c.arrange(os);
      outcome r = quorle_cut_test::run_on(os, kFileBlock, mode);
      const std::string label =
          std::string(c.label) + (dry_run ? ", dry run" : ", run");
      std::vector<std::string> reports = c.reports;
      if (!dry_run && !reports.empty()) {
        reports.push_back("1 of 300 pieces was not written");
      }
      EXPECT_EQ(r.reports, reports) << label;
      if (dry_run) {
        const std::string tail =
            dry(c.listed_last +
                (reports.empty()
                     ? "300 files would be made."
                     : "300 pieces: 299 files would be made, 1 would fail."));
        EXPECT_EQ(
            r.out.substr(r.out.size() - std::min(r.out.size(), tail.size())),
            tail)
            << label;
      } else {
        EXPECT_EQ(os.files.at(name(0)), "a") << label;
        EXPECT_EQ(os.files.at(name(150)), "K150") << label;
        EXPECT_EQ(os.files.at(name(7)), "K7") << label;
      }
    }
  }
}

// A piece's file is known by a seeded hash of its identity, or in a dry run
// of the path a new one would be made at. Where the keys of two files meet
// (here every key meets), the earlier piece's name is looked up again and
// decides: no piece is refused for a file it does not share, none is let
// into one it does, and each of two files whose keys meet stays known.
TEST(PieceGuard, PathsWhoseHashesMeetAreToldApartByName) {
  const auto name = [](std::int64_t i) {
    return "p000" + std::to_string(i) + ".txt";
  };
  const struct {
    const char* label;
    std::function<void(memory_platform&)> arrange;
    std::vector<std::string> refused;  // of pieces 0, 1, 2; "" if admitted
    std::int64_t last_at;  // the piece whose file piece 2's name leads to
  } cases[] = {
      {"three new pieces", [](memory_platform&) {}, {"", "", ""}, 2},
      {"a link to nothing that the piece before makes",
       [](memory_platform& os) {
         os.symbolic_links["p0002.txt"] = "p0001.txt";
       },
       {"", "", "it is 'p0001.txt', a piece of this run"},
       1},
      {"a file, then two new pieces",
       [](memory_platform& os) { os.files["p0000.txt"] = "old"; },
       {"", "", ""},
       2},
      {"a link to the first of two files",
       [](memory_platform& os) {
         os.files["p0000.txt"] = os.files["p0001.txt"] = "old";
         os.symbolic_links["p0002.txt"] = "p0000.txt";
       },
       {"", "", "it is 'p0000.txt', a piece of this run"},
       0},
      {"a link to the first of two new pieces",
       [](memory_platform& os) {
         os.symbolic_links["p0002.txt"] = "p0000.txt";
       },
       {"", "", "it is 'p0000.txt', a piece of this run"},
       0},
  };
  for (const auto& c : cases) {
    for (const bool dry_run : {true, false}) {
      const std::string label =
          std::string(c.label) + (dry_run ? ", dry run" : ", run");
      memory_platform os;
      c.arrange(os);
      piece_guard guard(os, name,
                        [](const std::uint64_t*,
                           std::string_view) -> std::uint64_t { return 7; });
      std::vector<std::string> refused;
      file_facts found;
      for (std::int64_t i = 0; i < 3; ++i) {
        os_error error;
        if (dry_run) {
          os.look_up(name(i), &found, &error);
        } else {
          os.open_write(name(i), &found, &error);
        }
        refused.push_back(guard.admit(i, found).value_or(""));
      }
      EXPECT_EQ(refused, c.refused) << label;
      EXPECT_EQ(guard.piece_at(found), c.last_at) << label;
    }
  }
}

// The list of files left from an earlier run asks the guard whether a name
// leads into a piece's file: where every key meets, a link to nothing that
// no piece makes (its target made to meet a piece's key) is still told as
// left over, and a link into a piece's file as written through it.
TEST(PieceGuard, KeysThatMeetFoolNoLineOfTheLeftOverList) {
  const auto name = [](std::int64_t i) {
    return "p000" + std::to_string(i) + ".txt";
  };
  memory_platform os;
  os.files["p0001.txt"] = "old";
  os.symbolic_links["p0003.txt"] = "crafted.txt";
  os.symbolic_links["p0004.txt"] = "p0000.txt";
  os.symbolic_links["p0005.txt"] = "p0001.txt";
  os.symbolic_links["p0006.txt"] = "p0002.txt";
  piece_guard guard(
      os, name, [](const std::uint64_t*, std::string_view) -> std::uint64_t {
        return 7;
      });
  const report_fn none = [](const std::string&) {};
  piece_failures failures(none);
  text_writer list, piece;
  list.attach(os.standard_output(), "standard output");
  piece_sink sink(os, guard, failures, &list);
  for (std::int64_t i = 0; i < 3; ++i) {
    sink.begin(i, name(i), piece);
    sink.end(piece);
  }
  const left_over left = sink.find_left_over(3, name);
  list.close();
  EXPECT_EQ(os.standard_output_data,
            "'p0000.txt': 0 bytes, new\r\n"
            "'p0001.txt': 0 bytes, replaces a file of 3 bytes\r\n"
            "'p0002.txt': 0 bytes, new\r\n"
            "'p0003.txt': left from an earlier run\r\n"
            "'p0004.txt': written through 'p0000.txt'\r\n"
            "'p0005.txt': written through 'p0001.txt'\r\n"
            "'p0006.txt': written through 'p0002.txt'\r\n");
  EXPECT_EQ(left.count, 1);
  EXPECT_EQ(left.first, "p0003.txt");
}

// However many pieces a run makes, the guard's table ends every look-up: a
// run of each length from 1 to 80 pieces (16, 20, 32, 64 among them, where
// a table grows) ends, makes every piece and lists the file after them.
TEST(PieceGuard, RunsOfEveryLengthEnd) {
  for (int pieces = 1; pieces <= 80; ++pieces) {
    for (const run_mode mode : {run_mode::kCut, run_mode::kDryRun}) {
      const bool dry_run = mode == run_mode::kDryRun;
      std::string input = "a\n";
      for (int i = 1; i < pieces; ++i) input += "K\n";
      char after[16];
      std::snprintf(after, sizeof after, "p%04d.txt", pieces);
      memory_platform os;
      os.files = {{kSettingsFile, kIni}, {"in.txt", input}, {after, "old"}};
      const outcome r = quorle_cut_test::run_on(os, kFileBlock, mode);
      const std::string label = std::to_string(pieces) + " pieces" +
                                (dry_run ? ", dry run" : ", run");
      const std::string count = std::to_string(pieces);
      if (dry_run) {
        const std::string tail =
            dry("'" + std::string(after) + "': left from an earlier run\r\n" +
                count + (pieces == 1 ? " file" : " files") + " would be made.");
        ASSERT_GE(r.out.size(), tail.size()) << label;
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << label;
      } else {
        EXPECT_EQ(r.out,
                  "initializing.\r\nstart\r\n" + count + " files has made.")
            << label;
        EXPECT_EQ(r.after.size(), 3u + pieces) << label;
      }
      EXPECT_TRUE(r.reports.empty()) << label;
    }
  }
}

// Only pieces may not go into the settings file: named as the input, it is
// cut like any other.
TEST(PieceGuard, CutsTheSettingsFileNamedAsTheInput) {
  const std::string ini = "quorle_cut.ini\np\nK\ntxt\n";
  outcome r =
      run_with([&ini](memory_platform& os) { os.files[kSettingsFile] = ini; });
  EXPECT_EQ(r.after, (files{{kSettingsFile, ini},
                            {"in.txt", kInput},
                            {"p0000.txt", "quorle_cut.inip"},
                            {"p0001.txt", "Ktxt"}}));
  EXPECT_EQ(r.out, "initializing.\r\nstart\r\n2 files has made.");
  EXPECT_TRUE(r.reports.empty());
}

}  // namespace
}  // namespace quorle_cut
