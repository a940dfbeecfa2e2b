// Runs the built program in a temporary folder and compares bytes exactly:
// standard output, every file in the folder afterwards, the exit status and
// standard error; what a run must not touch keeps its modification time
// too. These are the runs, the paths and the usage; the system's faults are
// in fault_test.cc. The program is $QUORLE_CUT_BINARY, run through
// $QUORLE_CUT_RUNNER when set, which is how the Windows build runs (under
// Wine): the line ends of its own standard streams are CR LF.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/support.h"

namespace {

using std::string_literals::operator""s;
using quorle_cut_test::labels;
using quorle_cut_test::launch;

// path -> bytes; "d/" is a folder
using tree = std::map<std::string, std::string>;

// The system's reason in a failure message, as the Linux build and the
// Windows build (under Wine, which words them its own way) give it.
struct reason {
  const char* posix;
  const char* windows;
};
const reason kNoFile = {"No such file or directory", "File not found"};
const reason kNoPath = {"No such file or directory", "Path not found"};
const reason kNoFolder = {"there is no folder 'none'",
                          "there is no folder 'none'"};
const reason kFolder = {"Is a directory", "it is a folder"};
const reason kBadName = {"No such file or directory", "Invalid name"};
// The program's own reasons, the same on every system.
const reason kInputFile = {"it is the input file", "it is the input file"};
const reason kSettingsFile = {"it is the settings file",
                              "it is the settings file"};
const reason kNulInName = {"the name holds a NUL byte",
                           "the name holds a NUL byte"};

// One failure as it is told: "cannot open 'in.txt'" and why.
struct told {
  std::string what;
  reason why;
};

// What a FIFO in the folder holds, as far as the tests look.
const char kFifo[] = "(a FIFO, not opened)";

struct result {
  quorle_cut_test::outcome run;
  tree files;  // what the folder holds afterwards
};

class E2eTest : public quorle_cut_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (HasFatalFailure()) return;
    windows_ = has_runner();
    line_end_ = windows_ ? "\r\n" : "\n";
  }

  // Empties the folder and puts `files` in it.
  void put(const tree& files) {
    quorle_cut_test::entries made;
    for (const auto& f : files) {
      if (f.first.back() == '/') {
        made[f.first.substr(0, f.first.size() - 1)] = quorle_cut_test::folder();
      } else {
        made[f.first] = quorle_cut_test::file(f.second);
      }
    }
    program_test::put(made);
    put_ = files;
    before_ = snapshot();
  }

  // Runs the program in the folder with `args`, standard input as `in`
  // says (with the bytes `input`), and `environment` added to its own.
  result run(const std::vector<std::string>& args = {},
             launch::feed in = launch::feed::kNull,
             const std::string& input = "",
             const std::vector<std::string>& environment = {}) {
    launch how;
    how.args = args;
    how.in = in;
    how.input = input;
    how.environment = environment;
    return run_with(how);
  }

  // Runs the program in the folder as `how` says. A FIFO, or a link to
  // one, is not opened to be read: the folder holds kFifo under its name.
  result run_with(const launch& how) {
    result r;
    r.run = run_here(how);
    EXPECT_TRUE(r.run.exited) << "ended by signal " << r.run.signal;
    quorle_cut_test::walk(dir(), [&](const std::string& path,
                                     const struct stat& st) {
      const std::string full = dir() + "/" + path;
      struct stat target;
      if (S_ISDIR(st.st_mode)) {
        r.files[path + "/"] = "";
      } else if (stat(full.c_str(), &target) == 0 && S_ISFIFO(target.st_mode)) {
        r.files[path] = kFifo;
      } else {
        r.files[path] = quorle_cut_test::read_file(full);
      }
    });
    return r;
  }

  // The folder holds exactly `want`; what it held before and still should
  // was not written again either.
  void expect_files(const std::string& label, const result& r,
                    const tree& want) {
    EXPECT_EQ(r.files, want) << label;
    const quorle_cut_test::folder_state now = snapshot();
    for (const auto& f : put_) {
      auto kept = want.find(f.first);
      if (kept == want.end() || kept->second != f.second) continue;
      std::string path = f.first;
      if (path.back() == '/') path.pop_back();
      EXPECT_EQ(now.at(path), before_.at(path)) << label << ": " << path;
    }
  }

  // A dry run's output, given with CR LF line ends, as the program ends its
  // lines.
  std::string listed(const std::string& crlf) const {
    return quorle_cut_test::listed(crlf, line_end_);
  }

  // Standard error as the program writes it for `failures`, one line each.
  std::string stderr_for(const std::vector<told>& failures) const {
    std::string err;
    for (const told& f : failures) {
      err += "quorle_cut: " + f.what + ": " +
             (windows_ ? f.why.windows : f.why.posix) + line_end_;
    }
    return err;
  }

  // What a run ends with: its exit status, standard output and error, and
  // the files it made besides those put there.
  struct ending {
    int status;
    std::string out;
    std::string err;
    tree made;
  };

  // Runs with `args` in a folder of `before`, with the environment entry
  // `lang` where it is not empty, and expects `want`.
  void expect_windows_run(const std::string& label, const tree& before,
                          const std::vector<std::string>& args,
                          const std::string& lang, const ending& want) {
    put(before);
    result r = run(args, launch::feed::kNull, "",
                   lang.empty() ? std::vector<std::string>{}
                                : std::vector<std::string>{lang});
    EXPECT_EQ(r.run.out, want.out) << label;
    EXPECT_EQ(r.run.err, want.err) << label;
    EXPECT_EQ(r.run.status, want.status) << label;
    tree files = before;
    files.insert(want.made.begin(), want.made.end());
    expect_files(label, r, files);
  }

  tree put_;  // what put() put in the folder
  quorle_cut_test::folder_state before_;
  bool windows_ = false;  // the Windows build, run under Wine
  std::string line_end_;  // of the program's own messages and texts
};

const char kIni[] =
    "novel.txt\r\nchapter\r\nChapter\r\ntxt\r\n=== begin ===\r\n%\r\n"
    "=== end ===\r\n%\r\n";
const char kNovel[] =
    "Title\r\n\r\nChapter 1 One\r\ntext a\r\nChapter 2 Two\r\ntext b\r\n";

// The example run. A file already under a piece's name is emptied before
// the piece is written, whether it is longer or shorter than the piece.
TEST_F(E2eTest, TypicalRunReplacesOldFilesUnderPieceNamesWhole) {
  const tree old_files[] = {
      {},
      {{"chapter0000.txt", std::string(100, 'o')}, {"chapter0001.txt", "o"}},
  };
  const std::string b = "=== begin ===\r\n", e = "\r\n=== end ===\r\n";
  for (const tree& old : old_files) {
    tree before = {{"quorle_cut.ini", kIni}, {"novel.txt", kNovel}};
    before.insert(old.begin(), old.end());
    put(before);
    result r = run();
    const std::string label = std::to_string(old.size()) + " old files";
    EXPECT_EQ(r.run.out, "initializing.\r\nstart\r\n3 files has made.")
        << label;
    EXPECT_EQ(r.run.err, "") << label;
    EXPECT_EQ(r.run.status, 0) << label;
    expect_files(label, r,
                 {{"quorle_cut.ini", kIni},
                  {"novel.txt", kNovel},
                  {"chapter0000.txt", b + "Title" + e},
                  {"chapter0001.txt", b + "Chapter 1 Onetext a" + e},
                  {"chapter0002.txt", b + "Chapter 2 Twotext b" + e}});
  }
}

// Standard input as a file, and as a pipe whose writer has gone at the end;
// the answers on a line, or one a line as an editor saves them with CR LF,
// LF or a lone CR.
TEST_F(E2eTest, PromptsFromAFileOrAPipe) {
  const char* const answers[] = {"novel.txt chapter Chapter txt\r\n",
                                 "novel.txt\r\nchapter\r\nChapter\r\ntxt\r\n",
                                 "novel.txt\nchapter\nChapter\ntxt\n",
                                 "novel.txt\rchapter\rChapter\rtxt\r"};
  for (launch::feed in : {launch::feed::kFile, launch::feed::kPipe}) {
    for (const std::string typed : answers) {
      const std::string label =
          std::string(in == launch::feed::kPipe ? "pipe" : "file") + ", " +
          ::testing::PrintToString(typed);
      put({{"novel.txt", kNovel}});
      result r = run({}, in, typed);
      EXPECT_EQ(r.run.out, "start\r\n3 files has made." + labels()) << label;
      EXPECT_EQ(r.run.err, "") << label;
      EXPECT_EQ(r.run.status, 0) << label;
      expect_files(label, r,
                   {{"novel.txt", kNovel},
                    {"chapter0000.txt", "Title"},
                    {"chapter0001.txt", "Chapter 1 Onetext a"},
                    {"chapter0002.txt", "Chapter 2 Twotext b"}});
    }
  }
}

TEST_F(E2eTest, NoSettingsAndNoStandardInput) {
  put({});
  result r = run();
  EXPECT_EQ(r.run.out, "0 files has made." + labels());
  EXPECT_EQ(r.run.err,
            "quorle_cut: no input file named ('quorle_cut.ini' is missing and "
            "standard input gave no answer)" +
                line_end_);
  EXPECT_EQ(r.run.status, 1);
  EXPECT_EQ(r.files, tree{});
}

// Failures: standard output stays as it would be, standard error tells, the
// exit status is 1, and no file but the pieces is touched. A name in a
// message shows its control bytes escaped, so that it cannot act on the
// terminal or split the line. A NUL byte in a name would cut it short at
// the system and name another file: such a name is refused.
TEST_F(E2eTest, Failures) {
  const std::string started = "initializing.\r\nstart\r\n";
  // The input "a" makes one piece: warned of, as a likely mistake.
  const char no_k[] = "no line of 'in.txt' holds the keyword 'K'";
  const told no_keyword = {"warning", {no_k, no_k}};
  const struct {
    const char* label;
    tree before;
    std::string out;
    tree after;  // in addition to `before`
    std::vector<told> err;
    std::string not_written = "";  // the last line of standard error
  } cases[] = {
      {"missing input",
       {{"quorle_cut.ini", "missing.txt\np\nK\ntxt\n"}},
       "initializing.\r\n0 files has made.",
       {},
       {{"cannot open 'missing.txt'", kNoFile}}},
      {"input is a folder",
       {{"quorle_cut.ini", "dir\np\nK\ntxt\n"}, {"dir/", ""}},
       "initializing.\r\n0 files has made.",
       {},
       {{"cannot open 'dir'", kFolder}}},
      {"control bytes in the input name",
       {{"quorle_cut.ini", "in\x1b[2J\r\x7f\t.txt\np\nK\ntxt\n"}},
       "initializing.\r\n0 files has made.",
       {},
       {{"cannot open 'in\\x1b[2J\\r\\x7f\\t.txt'", kBadName}}},
      {"piece folder does not exist",
       {{"quorle_cut.ini", "in.txt\nnone/p\nK\ntxt\n"}, {"in.txt", "a\nKb\n"}},
       started + "2 files has made.",
       {},
       {{"cannot create 'none/p0000.txt'", kNoFolder},
        {"cannot create 'none/p0001.txt'", kNoFolder}},
       "2 of 2 pieces were not written"},
      {"control bytes in the piece names",
       {{"quorle_cut.ini", "in.txt\n\x1b]0;x\x07/p\nK\ntxt\n"},
        {"in.txt", "a\n"}},
       started + "1 files has made.",
       {},
       {{"cannot create '\\x1b]0;x\\x07/p0000.txt'",
         {"there is no folder '\\x1b]0;x\\x07'", kBadName.windows}},
        no_keyword},
       "1 of 1 piece was not written"},
      {"NUL in the piece prefix",
       {{"quorle_cut.ini", "in.txt\np\0x\nK\ntxt\n"s},
        {"in.txt", "a\n"},
        {"p", "old"}},
       started + "1 files has made.",
       {},
       {{"cannot create 'p\\x00x0000.txt'", kNulInName}, no_keyword},
       "1 of 1 piece was not written"},
      {"NUL in the piece extension",
       {{"quorle_cut.ini", "in.txt\np\nK\nt\0xt\n"s},
        {"in.txt", "a\n"},
        {"p0000.t", "old"}},
       started + "1 files has made.",
       {},
       {{"cannot create 'p0000.t\\x00xt'", kNulInName}, no_keyword},
       "1 of 1 piece was not written"},
      {"input named as a piece",
       {{"quorle_cut.ini", "./p0001.txt\np\nK\ntxt\n"},
        {"p0001.txt", "a\nKb\nKc\n"}},
       started + "3 files has made.",
       {{"p0000.txt", "a"}, {"p0002.txt", "Kc"}},
       {{"cannot create 'p0001.txt'", kInputFile}},
       "1 of 3 pieces was not written"},
      {"input named as a piece through a folder",
       {{"quorle_cut.ini", "sub/../p0000.txt\np\nK\ntxt\n"},
        {"sub/", ""},
        {"p0000.txt", "a\nKb\n"}},
       started + "2 files has made.",
       {{"p0001.txt", "Kb"}},
       {{"cannot create 'p0000.txt'", kInputFile}},
       "1 of 2 pieces was not written"},
      {"input named by its full path and as a piece",
       {{"quorle_cut.ini", "p0001.txt\n" + dir() + "/p\nK\ntxt\n"},
        {"p0001.txt", "a\nKb\nKc\n"}},
       started + "3 files has made.",
       {{"p0000.txt", "a"}, {"p0002.txt", "Kc"}},
       {{"cannot create '" + dir() + "/p0001.txt'", kInputFile}},
       "1 of 3 pieces was not written"},
      {"settings file named as a piece through a folder",
       {{"quorle_cut.ini", "in.txt\np\nK\nd/../quorle_cut.ini\n"},
        {"in.txt", "a\n"},
        {"p0000.d/", ""}},
       started + "1 files has made.",
       {},
       {{"cannot create 'p0000.d/../quorle_cut.ini'", kSettingsFile},
        no_keyword},
       "1 of 1 piece was not written"},
  };
  for (const auto& c : cases) {
    put(c.before);
    result r = run();
    tree want = c.before;
    want.insert(c.after.begin(), c.after.end());
    EXPECT_EQ(r.run.out, c.out) << c.label;
    EXPECT_EQ(r.run.status, 1) << c.label;
    EXPECT_EQ(r.run.err, stderr_for(c.err) +
                             (c.not_written.empty()
                                  ? ""
                                  : "quorle_cut: " + c.not_written + line_end_))
        << c.label;
    expect_files(c.label, r, want);
  }
}

// Any argument but help or the version, or a second one, is a usage error.
// None of them reads or writes a file, though the folder holds a settings
// file and an input that a run would cut.
TEST_F(E2eTest, CommandLine) {
  const std::string version = "quorle_cut " QUORLE_CUT_VERSION + line_end_;
  auto usage_error = [this](const std::string& message) {
    return "quorle_cut: " + message + line_end_ +
           "Try 'quorle_cut --help' for more information." + line_end_;
  };
  auto unknown = [&](const std::string& shown) {
    return usage_error("unknown argument '" + shown + "'");
  };
  const std::string no_file =
      std::string(windows_ ? kNoFile.windows : kNoFile.posix) + line_end_;
  const tree before = {{"quorle_cut.ini", kIni}, {"novel.txt", kNovel}};
  put(before);
  const std::string help = run({"--help"}).run.out;
  const std::string dry_run = run({"--dry-run"}).run.out;
  ASSERT_NE(help, "");
  ASSERT_NE(dry_run, "");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--version"}, 0, version, ""},
      // --help or --version anywhere wins, the first of them that comes.
      {{"--help", "novel.txt"}, 0, help, ""},
      {{"novel.txt", "--help"}, 0, help, ""},
      {{"--version", "--help"}, 0, version, ""},
      {{"--help", "--version"}, 0, help, ""},
      {{"--help", "--help"}, 0, help, ""},
      {{"-n", "--help"}, 0, help, ""},
      {{"--version", "-n"}, 0, version, ""},
      {{"-x", "--version"}, 0, version, ""},
      // A dry run asked for twice is one dry run.
      {{"-n", "-n"}, 0, dry_run, ""},
      {{"--dry-run", "-n"}, 0, dry_run, ""},
      {{"-n", "novel.txt", "-n"}, 2, "", unknown("novel.txt")},
      {{"novel.txt"}, 2, "", unknown("novel.txt")},
      {{"quorle_cut.ini"}, 2, "", unknown("quorle_cut.ini")},
      {{"--Help"}, 2, "", unknown("--Help")},
      {{"-"}, 2, "", unknown("-")},
      {{""}, 2, "", unknown("")},
      {{"-N"}, 2, "", unknown("-N")},
      {{"\x1b[31mred\x1b[0m"}, 2, "", unknown("\\x1b[31mred\\x1b[0m")},
      {{"tab\tline\nreturn\rdel\x7f\x01"},
       2,
       "",
       unknown("tab\\tline\\nreturn\\rdel\\x7f\\x01")},
      // The first bad argument is the one told.
      {{"-x", "-y"}, 2, "", unknown("-x")},
      {{"novel.txt", "-n"}, 2, "", unknown("novel.txt")},
      {{"--dry-run", "novel.txt"}, 2, "", unknown("novel.txt")},
      {{"-nx", "-y"}, 2, "", usage_error("unknown option '-x' in '-nx'")},
      {{"--dry-run=yes", "-x"},
       2,
       "",
       usage_error("option '--dry-run' takes no value")},
      {{"-x", "-f"}, 2, "", unknown("-x")},
      // Short options together, as getopt reads them: -h among them wins.
      {{"-nh"}, 0, help, ""},
      {{"-hn"}, 0, help, ""},
      {{"-xh"}, 0, help, ""},
      {{"-help"}, 0, help, ""},
      {{"-nn"}, 0, dry_run, ""},
      // A long option by any prefix of its name, and with no value but the
      // settings file's.
      {{"--dry"}, 0, dry_run, ""},
      {{"--d", "-n"}, 0, dry_run, ""},
      {{"--h", "-n"}, 0, help, ""},
      {{"--vers"}, 0, version, ""},
      {{"--dry-runs"}, 2, "", unknown("--dry-runs")},
      {{"--=x"}, 2, "", unknown("--=x")},
      {{"--version=2"},
       2,
       "",
       usage_error("option '--version' takes no value")},
      {{"--h=", "-n"}, 2, "", usage_error("option '--help' takes no value")},
      {{"--help=x", "--version"}, 0, version, ""},
      // "--" ends the options: what follows is no option.
      {{"--", "-n"}, 2, "", unknown("-n")},
      {{"--", "--help"}, 2, "", unknown("--help")},
      {{"--", "--"}, 2, "", unknown("--")},
      {{"-n", "--"}, 0, dry_run, ""},
      // The settings file named, in each spelling; -f takes what follows
      // it, in the same argument or as the next one, "--" and "--version"
      // too.
      {{"-n", "-f", "quorle_cut.ini"}, 0, dry_run, ""},
      {{"-n", "-fquorle_cut.ini"}, 0, dry_run, ""},
      {{"-nf", "quorle_cut.ini"}, 0, dry_run, ""},
      {{"-nfquorle_cut.ini"}, 0, dry_run, ""},
      {{"-fquorle_cut.ini", "-n"}, 0, dry_run, ""},
      {{"-n", "--settings", "quorle_cut.ini"}, 0, dry_run, ""},
      {{"-n", "--settings=quorle_cut.ini"}, 0, dry_run, ""},
      {{"--set=quorle_cut.ini", "--dry"}, 0, dry_run, ""},
      {{"--s", "quorle_cut.ini", "-n"}, 0, dry_run, ""},
      {{"-n", "-f", "missing.ini", "--settings=quorle_cut.ini"},
       0,
       dry_run,
       ""},
      {{"-n", "-f", "--"},
       1,
       listed("0 files would be made."),
       "quorle_cut: cannot open '--': " + no_file},
      {{"-f", "--", "-n"},
       1,
       listed("0 files would be made."),
       "quorle_cut: cannot open '--': " + no_file},
      {{"-fn", "-n"},
       1,
       listed("0 files would be made."),
       "quorle_cut: cannot open 'n': " + no_file},
      {{"-nf", "--version"},
       1,
       listed("0 files would be made."),
       "quorle_cut: cannot open '--version': " + no_file},
      {{"-n", "--settings", "--help"},
       1,
       listed("0 files would be made."),
       "quorle_cut: cannot open '--help': " + no_file},
      {{"-f"}, 2, "", usage_error("option '-f' requires a file name")},
      {{"-nf"}, 2, "", usage_error("option '-f' requires a file name")},
      {{"-n", "--settings"},
       2,
       "",
       usage_error("option '--settings' requires a file name")},
      {{"--set"},
       2,
       "",
       usage_error("option '--settings' requires a file name")},
  };
  for (const auto& c : cases) {
    std::string label = "arguments " + ::testing::PrintToString(c.args);
    put(before);
    result r = run(c.args);
    EXPECT_EQ(r.run.status, c.status) << label;
    EXPECT_EQ(r.run.out, c.out) << label;
    EXPECT_EQ(r.run.err, c.err) << label;
    expect_files(label, r, before);
  }
}

// Each way to ask for help prints the same text and exits 0, touching no
// file: lines of at most 80 columns, each ended by the platform's line end
// (CR LF for the Windows build), and a pointer to the manual that the
// platform has (Windows has no man; its zip carries quorle_cut.txt).
TEST_F(E2eTest, Usage) {
  const tree before = {{"quorle_cut.ini", kIni}, {"novel.txt", kNovel}};
  std::string first;
  for (const char* arg : {"--help", "-h", "/?"}) {
    put(before);
    result r = run({arg});
    EXPECT_EQ(r.run.status, 0) << arg;
    EXPECT_EQ(r.run.err, "") << arg;
    expect_files(arg, r, before);
    const std::string& usage = r.run.out;
    if (first.empty()) first = usage;
    EXPECT_EQ(usage, first) << arg << " and --help print different texts";
    ASSERT_GE(usage.size(), line_end_.size()) << arg;
    EXPECT_EQ(usage.substr(usage.size() - line_end_.size()), line_end_) << arg;
    std::size_t start = 0;
    for (std::size_t lf = usage.find('\n'); lf != std::string::npos;
         start = lf + 1, lf = usage.find('\n', start)) {
      std::string line = usage.substr(start, lf + 1 - start);
      std::string text = line.substr(0, line.size() - line_end_.size());
      EXPECT_EQ(line.substr(text.size()), line_end_) << arg << ": " << line;
      EXPECT_EQ(text.find('\r'), std::string::npos) << arg << ": " << line;
      EXPECT_LE(text.size(), 80u) << arg << ": " << line;
    }
    EXPECT_EQ(start, usage.size()) << arg << ": the last line has no line end";
    const bool names_text = usage.find("quorle_cut.txt") != std::string::npos;
    const bool names_man = usage.find("man quorle_cut") != std::string::npos;
    EXPECT_EQ(names_text, windows_) << arg;
    EXPECT_EQ(names_man, !windows_) << arg;
  }
}

// The text of `ascii` in UTF-16, after the byte order mark `mark`.
std::string utf16(const std::string& ascii, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    out += big_endian ? "\0"s + c : c + "\0"s;
  }
  return out;
}

// Settings files as editors save them, and names as they reach the system:
// a UTF-8 byte order mark is skipped, a UTF-16 file is refused, and a UTF-8
// file names the same files on Windows as on Linux. The Windows build runs
// under Wine in code page 1252, or 932 (Japanese) where LANG says so; the
// Linux side of Wine keeps the names as UTF-8, so a name that Windows took
// for Unicode text is the bytes the Linux build writes. A Shift-JIS file on
// a Japanese system names its files in code page 932, as before.
TEST_F(E2eTest, SettingsAsEditorsSaveThem) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string b = "=== begin ===\r\n", e = "\r\n=== end ===\r\n";
  const std::string kJapanese = "LANG=ja_JP.UTF-8";
  const std::string sho_utf8 = "\xE7\xAB\xA0", sho_sjis = "\x8F\xCD";  // 章
  const tree pieces = {{"chapter0000.txt", b + "Title" + e},
                       {"chapter0001.txt", b + "Chapter 1 Onetext a" + e},
                       {"chapter0002.txt", b + "Chapter 2 Twotext b" + e}};
  // Pieces named `prefix` + 0000.txt ..., with the bare texts.
  auto bare = [](const std::string& prefix) {
    return tree{{prefix + "0000.txt", "Title"},
                {prefix + "0001.txt", "Chapter 1 Onetext a"},
                {prefix + "0002.txt", "Chapter 2 Twotext b"}};
  };
  const struct {
    const char* label;
    std::string ini;
    std::string input_name;
    std::string lang;  // LANG for the program, when set
    int status;
    std::string out;
    std::string err;       // without the line end
    tree made;             // on Linux
    tree made_on_windows;  // when it differs
  } cases[] = {
      {"a UTF-8 byte order mark",
       mark + kIni,
       "novel.txt",
       "",
       0,
       "initializing.\r\nstart\r\n3 files has made.",
       "",
       pieces,
       {}},
      {"UTF-16, little-endian",
       utf16(kIni, false),
       "novel.txt",
       "",
       1,
       "initializing.\r\n0 files has made.",
       "quorle_cut: cannot read 'quorle_cut.ini': it is UTF-16 text; save it "
       "as UTF-8 text",
       {},
       {}},
      {"UTF-16, big-endian",
       utf16(kIni, true),
       "novel.txt",
       "",
       1,
       "initializing.\r\n0 files has made.",
       "quorle_cut: cannot read 'quorle_cut.ini': it is UTF-16 text; save it "
       "as UTF-8 text",
       {},
       {}},
      {"UTF-8 names without a mark",
       "novel.txt\r\n\xC3\xBC-\r\nChapter\r\ntxt\r\n",
       "novel.txt",
       "",
       0,
       "initializing.\r\nstart\r\n3 files has made.",
       "",
       bare("\xC3\xBC-"),
       {}},
      {"UTF-8 names with a mark",
       mark + sho_utf8 + ".txt\n" + sho_utf8 + "\nChapter\ntxt\n",
       sho_utf8 + ".txt",
       "",
       0,
       "initializing.\r\nstart\r\n3 files has made.",
       "",
       bare(sho_utf8),
       {}},
      {"UTF-8 names with a mark, Japanese system",
       mark + "novel.txt\n" + sho_utf8 + "\nChapter\ntxt\n",
       "novel.txt",
       kJapanese,
       0,
       "initializing.\r\nstart\r\n3 files has made.",
       "",
       bare(sho_utf8),
       {}},
      {"Shift-JIS names, Japanese system",
       "novel.txt\n" + sho_sjis + "\nChapter\ntxt\n", "novel.txt", kJapanese, 0,
       "initializing.\r\nstart\r\n3 files has made.", "", bare(sho_sjis),
       bare(sho_utf8)},
  };
  for (const auto& c : cases) {
    put({{"quorle_cut.ini", c.ini}, {c.input_name, kNovel}});
    result r = run({}, launch::feed::kNull, "",
                   c.lang.empty() ? std::vector<std::string>{}
                                  : std::vector<std::string>{c.lang});
    EXPECT_EQ(r.run.out, c.out) << c.label;
    EXPECT_EQ(r.run.err, c.err.empty() ? "" : c.err + line_end_) << c.label;
    EXPECT_EQ(r.run.status, c.status) << c.label;
    tree want = {{"quorle_cut.ini", c.ini}, {c.input_name, kNovel}};
    const tree& made =
        windows_ && !c.made_on_windows.empty() ? c.made_on_windows : c.made;
    want.insert(made.begin(), made.end());
    expect_files(c.label, r, want);
  }
}

// A byte order mark at the start of the input is data: it stays in the
// first piece.
TEST_F(E2eTest, AMarkAtTheStartOfTheInputIsData) {
  const std::string input =
      "\xEF\xBB\xBF"
      "a\r\nKb\r\n";
  put({{"quorle_cut.ini", "in.txt\np\nK\ntxt\n"}, {"in.txt", input}});
  result r = run();
  EXPECT_EQ(r.run.out, "initializing.\r\nstart\r\n2 files has made.");
  EXPECT_EQ(r.run.status, 0);
  expect_files("mark in the input", r,
               {{"quorle_cut.ini", "in.txt\np\nK\ntxt\n"},
                {"in.txt", input},
                {"p0000.txt",
                 "\xEF\xBB\xBF"
                 "a"},
                {"p0001.txt", "Kb"}});
}

// On Windows a name that the system keeps for a device, in any letter case
// and with any extension, spaces before it or a ':' after it, as the last
// part of a path too, a ':' that is no drive letter's, and a name in its
// namespace of devices are refused by the name, whether a device answers it
// or not (COM7 and LPT3 have none under Wine, and the names of its ports
// lead to /dev/null), in the run and the dry run alike. On Linux they are
// names like any other.
TEST_F(E2eTest, DeviceNamesOnWindows) {
  const std::string device = "Windows reserves this name for a device";
  const std::string stream =
      "Windows takes a ':' in a name for a stream or a device";
  const std::string device_path =
      "Windows keeps names that begin \\\\.\\, \\\\?\\ or \\??\\ for its "
      "devices";
  const struct {
    std::string prefix;
    std::string ext;
    const std::string& reason;
  } cases[] = {
      {"nul.part", "txt", device},
      {"NUL.", "txt", device},
      {"com7.p", "txt", device},
      {"lpt3.p", "txt", device},
      {"Aux .p", "txt", device},
      {"aux.p", "txt", device},
      {"LPT0.p", "txt", device},
      {"COM\xB9.", "txt", device},  // COM and a superscript 1, code page 1252
      {"nul:", "txt", device},
      {"COM1:", "txt", device},
      {"p", "d/con.p", device},
      {"p", "d/nul", device},
      {"p", "d\\AUX", device},
      {"p", "d/CONOUT$", device},
      {"p", "x:y", stream},
      {"\\\\.\\p", "txt", device_path},
  };
  const std::string input = "a\nKb\nKc\n";
  const char* bodies[] = {"a", "Kb", "Kc"};
  for (const auto& c : cases) {
    const std::string ini = "in.txt\n" + c.prefix + "\nK\n" + c.ext + "\n";
    const std::string label = c.prefix + " " + c.ext;
    // A piece in a folder of its own has its folder.
    tree before = {{"quorle_cut.ini", ini}, {"in.txt", input}};
    std::string names[3];
    for (int i = 0; i < 3; ++i) {
      names[i] = c.prefix + "000" + std::to_string(i) + "." + c.ext;
      if (c.ext.find('/') != std::string::npos) {
        before[names[i].substr(0, names[i].find('/') + 1)] = "";
      }
    }
    std::string err, listing = "initializing.\r\nstart\r\n";
    tree made = before;
    for (int i = 0; i < 3; ++i) {
      err += "quorle_cut: cannot create '" + names[i] + "': " + c.reason +
             line_end_;
      listing += "'" + names[i] + "': " + std::to_string(i == 0 ? 1 : 2) +
                 " bytes, " + (windows_ ? "would fail" : "new") + "\r\n";
      if (!windows_) made[names[i]] = bodies[i];
    }

    put(before);
    result r = run({"--dry-run"});
    EXPECT_EQ(r.run.out,
              listed(listing + (windows_ ? "3 pieces, none would be made: 3 "
                                           "would fail."
                                         : "3 files would be made.")))
        << label << ", dry run";
    EXPECT_EQ(r.run.err, windows_ ? err : "") << label << ", dry run";
    EXPECT_EQ(r.run.status, windows_ ? 1 : 0) << label << ", dry run";
    expect_files(label + ", dry run", r, before);

    put(before);
    r = run();
    EXPECT_EQ(r.run.out, "initializing.\r\nstart\r\n3 files has made.")
        << label;
    EXPECT_EQ(r.run.err,
              windows_ ? err + "quorle_cut: 3 of 3 pieces were not written" +
                             line_end_
                       : "")
        << label;
    EXPECT_EQ(r.run.status, windows_ ? 1 : 0) << label;
    expect_files(label, r, windows_ ? before : made);
  }
}

// The same failure for every piece is told for the first ten, then counted.
TEST_F(E2eTest, TheSameFailureIsToldTenTimesThenCounted) {
  std::string input;
  for (int i = 0; i < 25; ++i) input += "K\n";
  put({{"quorle_cut.ini", "in.txt\nnone/p\nK\ntxt\n"}, {"in.txt", input}});
  result r = run();
  EXPECT_EQ(r.run.out, "initializing.\r\nstart\r\n26 files has made.");
  std::vector<told> first_ten;
  for (int i = 0; i < 10; ++i) {
    first_ten.push_back(
        {"cannot create 'none/p000" + std::to_string(i) + ".txt'", kNoFolder});
  }
  EXPECT_EQ(r.run.err,
            stderr_for(first_ten) +
                "quorle_cut: 16 more pieces could not be created: " +
                kNoFolder.posix + " (the last 'none/p0025.txt')" + line_end_ +
                "quorle_cut: 26 of 26 pieces were not written" + line_end_);
  EXPECT_EQ(r.run.status, 1);
  expect_files(
      "missing folder", r,
      {{"quorle_cut.ini", "in.txt\nnone/p\nK\ntxt\n"}, {"in.txt", input}});
}

// A dry run does what a run does up to the cut and tells what the pieces
// would be; it creates, empties, writes or touches no file.
TEST_F(E2eTest, DryRun) {
  const std::string started = "initializing.\r\nstart\r\n";
  const char no_k[] = "no line of 'in.txt' holds the keyword 'K'";
  const told no_keyword = {"warning", {no_k, no_k}};
  const std::string three = "a\nKb\nKc\n";
  const std::string ini = "in.txt\np\nK\ntxt\n<\n%>\n%";
  const struct {
    const char* label;
    tree before;
    std::string answers;  // on standard input, when there is no settings file
    int status;
    std::string out;
    std::vector<told> err;
  } cases[] = {
      {"the example, nothing there yet",
       {{"quorle_cut.ini", kIni}, {"novel.txt", kNovel}},
       "",
       0,
       started + "'chapter0000.txt': 35 bytes, new\r\n"
                 "'chapter0001.txt': 49 bytes, new\r\n"
                 "'chapter0002.txt': 49 bytes, new\r\n"
                 "3 files would be made.",
       {}},
      {"pieces that replace files, and files left from an earlier run",
       {{"quorle_cut.ini", ini},
        {"in.txt", three},
        {"p0001.txt", std::string(980, 'o')},
        {"p0003.txt", "old"},
        {"p0004.txt", ""},
        {"p0006.txt", "not next"}},
       "",
       0,
       started + "'p0000.txt': 7 bytes, new\r\n"
                 "'p0001.txt': 8 bytes, replaces a file of 980 bytes\r\n"
                 "'p0002.txt': 8 bytes, new\r\n"
                 "'p0003.txt': left from an earlier run\r\n"
                 "'p0004.txt': left from an earlier run\r\n"
                 "3 files would be made.",
       {{"warning",
         {"2 files left from an earlier run, 'p0003.txt' to 'p0004.txt'",
          "2 files left from an earlier run, 'p0003.txt' to 'p0004.txt'"}}}},
      {"a piece that the run would refuse",
       {{"quorle_cut.ini", "./p0001.txt\np\nK\ntxt\n"}, {"p0001.txt", three}},
       "",
       1,
       started + "'p0000.txt': 1 bytes, new\r\n"
                 "'p0001.txt': 2 bytes, would fail\r\n"
                 "'p0002.txt': 2 bytes, new\r\n"
                 "3 pieces: 2 files would be made, 1 would fail.",
       {{"cannot create 'p0001.txt'", kInputFile}}},
      {"two pieces, one of which the run would refuse",
       {{"quorle_cut.ini", "./p0001.txt\np\nK\ntxt\n"},
        {"p0001.txt", "a\nKb\n"}},
       "",
       1,
       started + "'p0000.txt': 1 bytes, new\r\n"
                 "'p0001.txt': 2 bytes, would fail\r\n"
                 "2 pieces: 1 file would be made, 1 would fail.",
       {{"cannot create 'p0001.txt'", kInputFile}}},
      // The last line counts the pieces that would fail; standard error
      // tells each failure as the run does, but not the run's count of them.
      {"a missing folder",
       {{"quorle_cut.ini", "in.txt\nnone/p\nK\ntxt\n"}, {"in.txt", "a\nKb\n"}},
       "",
       1,
       started + "'none/p0000.txt': 1 bytes, would fail\r\n"
                 "'none/p0001.txt': 2 bytes, would fail\r\n"
                 "2 pieces, none would be made: 2 would fail.",
       {{"cannot create 'none/p0000.txt'", kNoFolder},
        {"cannot create 'none/p0001.txt'", kNoFolder}}},
      {"one piece, in a missing folder",
       {{"quorle_cut.ini", "in.txt\nnone/p\nK\ntxt\n"}, {"in.txt", "a\n"}},
       "",
       1,
       started + "'none/p0000.txt': 1 bytes, would fail\r\n"
                 "1 piece, none would be made: 1 would fail.",
       {{"cannot create 'none/p0000.txt'", kNoFolder}, no_keyword}},
      {"one piece",
       {{"quorle_cut.ini", "in.txt\np\nK\ntxt\n"}, {"in.txt", "a\n"}},
       "",
       0,
       started + "'p0000.txt': 1 bytes, new\r\n1 file would be made.",
       {no_keyword}},
      {"an input that cannot be opened",
       {{"quorle_cut.ini", "missing.txt\np\nK\ntxt\n"}, {"p0000.txt", "old"}},
       "",
       1,
       "initializing.\r\n'p0000.txt': left from an earlier run\r\n"
       "0 files would be made.",
       {{"cannot open 'missing.txt'", kNoFile}}},
      {"the questions",
       {{"novel.txt", kNovel}},
       "novel.txt chapter Chapter txt\n",
       0,
       "start\r\n'chapter0000.txt': 5 bytes, new\r\n"
       "'chapter0001.txt': 19 bytes, new\r\n"
       "'chapter0002.txt': 19 bytes, new\r\n3 files would be made.",
       {}},
      {"a settings file of UTF-16 text",
       {{"quorle_cut.ini", utf16(ini, false)},
        {"in.txt", three},
        {"p0000.txt", "old"}},
       "",
       1,
       "initializing.\r\n0 files would be made.",
       {{"cannot read 'quorle_cut.ini'",
         {"it is UTF-16 text; save it as UTF-8 text",
          "it is UTF-16 text; save it as UTF-8 text"}}}},
  };
  for (const char* option : {"--dry-run", "-n"}) {
    for (const auto& c : cases) {
      const std::string label = std::string(option) + ", " + c.label;
      put(c.before);
      result r = c.answers.empty()
                     ? run({option})
                     : run({option}, launch::feed::kFile, c.answers);
      EXPECT_EQ(r.run.out, listed(c.out) + (c.answers.empty() ? "" : labels()))
          << label;
      EXPECT_EQ(r.run.err, stderr_for(c.err)) << label;
      EXPECT_EQ(r.run.status, c.status) << label;
      expect_files(label, r, c.before);
    }
  }
}

// Settings that are likely a mistake are warned of on standard error, by the
// run and the dry run alike; what the run writes, and its exit status, stay
// as they would be without the warning.
TEST_F(E2eTest, Warnings) {
  const std::string started = "initializing.\r\nstart\r\n";
  const std::string example = "novel.txt\nchapter\nChapter\ntxt\n";
  const struct {
    const char* label;
    tree before;
    std::string answers;  // on standard input, when there is no settings file
    std::string out;      // of the run
    std::vector<std::string> warnings;
  } cases[] = {
      {"a keyword that no line holds",
       {{"quorle_cut.ini", "novel.txt\nchapter\nChaptre\ntxt\n"}},
       "",
       started + "1 files has made.",
       {"no line of 'novel.txt' holds the keyword 'Chaptre'"}},
      {"a settings file of three lines, the last without its line end",
       {{"quorle_cut.ini", "novel.txt\nchapter\nChapter"}},
       "",
       started + "3 files has made.",
       {"'quorle_cut.ini' ends at line 3: the extension is empty"}},
      {"three answers of four",
       {},
       "novel.txt part Chapter\n",
       "start\r\n3 files has made." + labels(),
       {"standard input gave 3 answers of 4, none for the extension"}},
      {"a header without its closing %",
       {{"quorle_cut.ini", example + "=== begin ===\n"}},
       "",
       started + "3 files has made.",
       {"the header in 'quorle_cut.ini' has no closing '%': it runs to the "
        "end of the file"}},
      {"files left from an earlier run",
       {{"quorle_cut.ini", example},
        {"chapter0003.txt", "old"},
        {"chapter0004.txt", "old"},
        {"chapter0006.txt", "not next"}},
       "",
       started + "3 files has made.",
       {"2 files left from an earlier run, 'chapter0003.txt' to "
        "'chapter0004.txt'"}},
      {"one file left from an earlier run",
       {{"quorle_cut.ini", example}, {"chapter0003.txt", "old"}},
       "",
       started + "3 files has made.",
       {"1 file left from an earlier run, 'chapter0003.txt'"}},
      // Cutting at every line is a use, not a mistake.
      {"an empty keyword in a settings file of four lines",
       {{"quorle_cut.ini", "novel.txt\nchapter\n\ntxt\n"}},
       "",
       started + "6 files has made.",
       {}},
      // The header is "Progress 100", the footer " done" and a line end.
      {"a % in a header line",
       {{"quorle_cut.ini",
         example + "Progress 100% done\n%\n=== end ===\n%\n"}},
       "",
       started + "3 files has made.",
       {"the header in 'quorle_cut.ini' ends at the '%' on line 5 and the "
        "footer at the '%' on line 6, so the text after it, from line 7, is "
        "not used: a '%' ends the header and the footer, and neither can "
        "hold one"}},
      {"an extension answered with its full stop",
       {},
       "novel.txt chapter Chapter .txt\n",
       "start\r\n3 files has made." + labels(),
       {"the extension '.txt' begins with a '.', and the pieces' names end in "
        "'..txt': write it without its '.'"}},
  };
  for (bool dry_run : {false, true}) {
    for (const auto& c : cases) {
      const std::string label =
          std::string(c.label) + (dry_run ? ", dry run" : "");
      tree before = c.before;
      before["novel.txt"] = kNovel;
      put(before);
      const std::vector<std::string> args =
          dry_run ? std::vector<std::string>{"-n"} : std::vector<std::string>{};
      result r = c.answers.empty() ? run(args)
                                   : run(args, launch::feed::kFile, c.answers);
      std::string err;
      for (const std::string& w : c.warnings) {
        err += "quorle_cut: warning: " + w + line_end_;
      }
      EXPECT_EQ(r.run.err, err) << label;
      EXPECT_EQ(r.run.status, 0) << label;
      if (!dry_run) {
        EXPECT_EQ(r.run.out, c.out) << label;
      }
    }
  }
}

// A user's ordinary mistakes, each told on standard error in words that say
// what to do. Where a value is missing the cut is refused: nothing is made
// or touched, and the count is 0. A Ctrl-Z before the end of the input, or
// of the settings file, is told, with what it leaves out; the pieces stay
// as the Ctrl-Z makes them.
TEST_F(E2eTest, Mistakes) {
  const std::string gpl = "Preamble\r\nPart 1\r\nPart 2\r\n";
  const std::string started = "initializing.\r\nstart\r\n";
  const std::string ini = "in.txt\np\nK\ntxt\n";
  const std::string cannot_cut = "quorle_cut: cannot cut: ";
  const struct {
    const char* label;
    tree before;
    std::vector<std::string> args;
    std::string answers;  // on a pipe, when not empty
    std::string out;
    std::vector<std::string> err;  // the lines, without their line ends
    int status;
    tree made;  // added to `before`
    bool linux_only = false;
  } cases[] = {
      {"a settings file of one line",
       {{"quorle_cut.ini", "gpl.txt\n"}, {"gpl.txt", gpl}},
       {},
       "",
       "initializing.\r\n0 files has made.",
       {cannot_cut + "'quorle_cut.ini' ends at line 1, before the keyword"},
       1,
       {}},
      {"a settings file of two lines, the last without its line end",
       {{"quorle_cut.ini", "gpl.txt\npart"}, {"gpl.txt", gpl}},
       {"-n"},
       "",
       listed("initializing.\r\n0 files would be made."),
       {cannot_cut + "'quorle_cut.ini' ends at line 2, before the keyword"},
       1,
       {}},
      {"an empty settings file",
       {{"quorle_cut.ini", ""}, {"gpl.txt", gpl}},
       {},
       "",
       "initializing.\r\n0 files has made.",
       {"quorle_cut: no input file named (line 1 of 'quorle_cut.ini' is "
        "empty)"},
       1,
       {}},
      {"one answer of four on a pipe",
       {{"in.txt", "a\nKb\n"}},
       {},
       "in.txt\n",
       "0 files has made." + labels(),
       {cannot_cut +
        "standard input gave 1 answer of 4, none for the piece prefix, the "
        "keyword and the extension"},
       1,
       {}},
      {"two answers of four on a pipe",
       {{"gpl.txt", gpl}},
       {},
       "gpl.txt part\n",
       "0 files has made." + labels(),
       {cannot_cut +
        "standard input gave 2 answers of 4, none for the keyword and the "
        "extension"},
       1,
       {}},
      // Cutting at every line is a use, not a mistake.
      {"an empty keyword and no line that is not empty",
       {{"quorle_cut.ini", "in.txt\np\n\ntxt\n"}, {"in.txt", "\r\n\r\n"}},
       {},
       "",
       started + "1 files has made.",
       {},
       0,
       {{"p0000.txt", ""}}},
      {"a Ctrl-Z before the end",
       {{"quorle_cut.ini", ini}, {"in.txt", "a\r\nKb\r\n\x1aKc\r\nKd\r\n"}},
       {},
       "",
       started + "2 files has made.",
       {"quorle_cut: warning: 'in.txt' ends at a Ctrl-Z at byte 7; the 8 "
        "bytes after it are not cut"},
       0,
       {{"p0000.txt", "a"}, {"p0001.txt", "Kb"}}},
      {"a Ctrl-Z before the end, dry run",
       {{"quorle_cut.ini", ini}, {"in.txt", "a\r\nKb\r\n\x1aKc\r\nKd\r\n"}},
       {"-n"},
       "",
       listed(started +
              "'p0000.txt': 1 bytes, new\r\n'p0001.txt': 2 bytes, new\r\n"
              "2 files would be made."),
       {"quorle_cut: warning: 'in.txt' ends at a Ctrl-Z at byte 7; the 8 "
        "bytes after it are not cut"},
       0,
       {}},
      {"a Ctrl-Z with one byte after it",
       {{"quorle_cut.ini", ini}, {"in.txt", "a\r\nKb\r\n\x1a\n"}},
       {},
       "",
       started + "2 files has made.",
       {"quorle_cut: warning: 'in.txt' ends at a Ctrl-Z at byte 7; the byte "
        "after it is not cut"},
       0,
       {{"p0000.txt", "a"}, {"p0001.txt", "Kb"}}},
      // As DOS editors save a file.
      {"a Ctrl-Z as the last byte",
       {{"quorle_cut.ini", ini}, {"in.txt", "a\r\nKb\r\n\x1a"}},
       {},
       "",
       started + "2 files has made.",
       {},
       0,
       {{"p0000.txt", "a"}, {"p0001.txt", "Kb"}}},
      {"a Ctrl-Z before the only keyword",
       {{"quorle_cut.ini", ini}, {"in.txt", "a\r\n\x1a\r\nKb\r\n"}},
       {},
       "",
       started + "1 files has made.",
       {"quorle_cut: warning: 'in.txt' ends at a Ctrl-Z at byte 3; the 6 "
        "bytes after it are not cut",
        "quorle_cut: warning: no line of 'in.txt' before its Ctrl-Z holds "
        "the keyword 'K'"},
       0,
       {{"p0000.txt", "a"}}},
      // The names are what the warning says they are.
      {"an extension written with its full stop",
       {{"quorle_cut.ini", "in.txt\np\nK\n.txt\n"}, {"in.txt", "a\nKb\n"}},
       {},
       "",
       started + "2 files has made.",
       {"quorle_cut: warning: the extension '.txt' begins with a '.', and the "
        "pieces' names end in '..txt': write it without its '.'"},
       0,
       {{"p0000..txt", "a"}, {"p0001..txt", "Kb"}}},
      // The footer is a line end and "=== e".
      {"a footer cut short at a Ctrl-Z in the settings file",
       {{"quorle_cut.ini", ini + "<\n%\n=== e\x1and ===\n%\n"},
        {"in.txt", "a\nKb\n"}},
       {},
       "",
       started + "2 files has made.",
       {"quorle_cut: warning: 'quorle_cut.ini' ends at a Ctrl-Z at byte 24; "
        "the 9 bytes after it are not read: take the Ctrl-Z out of line 7 to "
        "have the rest read"},
       0,
       {{"p0000.txt", "<\r\na\r\n=== e"}, {"p0001.txt", "<\r\nKb\r\n=== e"}}},
      {"a footer cut short at a Ctrl-Z in the settings file, dry run",
       {{"quorle_cut.ini", ini + "<\n%\n=== e\x1and ===\n%\n"},
        {"in.txt", "a\nKb\n"}},
       {"-n"},
       "",
       listed(started +
              "'p0000.txt': 11 bytes, new\r\n'p0001.txt': 12 bytes, new\r\n"
              "2 files would be made."),
       {"quorle_cut: warning: 'quorle_cut.ini' ends at a Ctrl-Z at byte 24; "
        "the 9 bytes after it are not read: take the Ctrl-Z out of line 7 to "
        "have the rest read"},
       0,
       {}},
      {"a Ctrl-Z in an input that is not a regular file",
       {{"quorle_cut.ini", "/dev/stdin\np\nK\ntxt\n"}},
       {},
       "a\r\nKb\r\n\x1aKc\r\n",
       started + "2 files has made.",
       {"quorle_cut: warning: '/dev/stdin' ends at a Ctrl-Z at byte 7; the "
        "rest is not cut"},
       0,
       {{"p0000.txt", "a"}, {"p0001.txt", "Kb"}},
       true},
      {"a missing folder",
       {{"quorle_cut.ini", "in.txt\nhtml/news\nK\nhtml\n"},
        {"in.txt", "a\nKb\n"}},
       {},
       "",
       started + "2 files has made.",
       {"quorle_cut: cannot create 'html/news0000.html': there is no folder "
        "'html'",
        "quorle_cut: cannot create 'html/news0001.html': there is no folder "
        "'html'",
        "quorle_cut: 2 of 2 pieces were not written"},
       1,
       {}},
      {"a missing folder, dry run",
       {{"quorle_cut.ini", "in.txt\nhtml/news\nK\nhtml\n"},
        {"in.txt", "a\nKb\n"}},
       {"-n"},
       "",
       listed(started + "'html/news0000.html': 1 bytes, would fail\r\n"
                        "'html/news0001.html': 2 bytes, would fail\r\n"
                        "2 pieces, none would be made: 2 would fail."),
       {"quorle_cut: cannot create 'html/news0000.html': there is no folder "
        "'html'",
        "quorle_cut: cannot create 'html/news0001.html': there is no folder "
        "'html'"},
       1,
       {}},
      // Two jobs in one folder, each with a settings file of its own; the
      // settings file named is kept from the pieces as quorle_cut.ini is.
      {"a settings file named",
       {{"quorle_cut.ini", "other.txt\nq\nX\ntxt\n"},
        {"p0001.txt", ini},
        {"in.txt", "a\nKb\nKc\n"}},
       {"-f", "p0001.txt"},
       "",
       started + "3 files has made.",
       {"quorle_cut: cannot create 'p0001.txt': it is the settings file",
        "quorle_cut: 1 of 3 pieces was not written"},
       1,
       {{"p0000.txt", "a"}, {"p0002.txt", "Kc"}}},
      {"a settings file named whose line 1 is empty",
       {{"quorle_cut.ini", ini},
        {"other.ini", "\np\nK\ntxt\n"},
        {"in.txt", "a\nKb\n"}},
       {"-f", "other.ini"},
       "",
       "initializing.\r\n0 files has made.",
       {"quorle_cut: no input file named (line 1 of 'other.ini' is empty)"},
       1,
       {}},
      {"a settings file named that ends before the keyword",
       {{"job.ini", "in.txt\n"}, {"in.txt", "a\nKb\n"}},
       {"--settings=job.ini"},
       "",
       "initializing.\r\n0 files has made.",
       {cannot_cut + "'job.ini' ends at line 1, before the keyword"},
       1,
       {}},
      // Never a reason to ask instead.
      {"a settings file named that is not there",
       {{"quorle_cut.ini", ini}, {"in.txt", "a\nKb\n"}},
       {"--settings", "job.ini"},
       "in.txt p K txt\n",
       "0 files has made.",
       {"quorle_cut: cannot open 'job.ini': " +
        std::string(windows_ ? kNoFile.windows : kNoFile.posix)},
       1,
       {}},
  };
  for (const auto& c : cases) {
    if (c.linux_only && windows_) continue;
    put(c.before);
    result r = c.answers.empty() ? run(c.args)
                                 : run(c.args, launch::feed::kPipe, c.answers);
    std::string err;
    for (const std::string& line : c.err) err += line + line_end_;
    tree want = c.before;
    want.insert(c.made.begin(), c.made.end());
    EXPECT_EQ(r.run.out, c.out) << c.label;
    EXPECT_EQ(r.run.err, err) << c.label;
    EXPECT_EQ(r.run.status, c.status) << c.label;
    expect_files(c.label, r, want);
  }
}

// Links are Linux's own here: Wine shows a link to a file as the file.
TEST_F(E2eTest, DryRunThroughALink) {
  if (windows_) GTEST_SKIP() << "Wine shows a link to a file as the file";
  const tree before = {{"quorle_cut.ini", "in.txt\np\nK\ntxt\n"},
                       {"in.txt", "a\nKb\nKc\n"},
                       {"other.txt", "twelve bytes"}};
  put(before);
  add("p0000.txt", quorle_cut_test::link_to("other.txt"));
  add("p0001.txt", quorle_cut_test::link_to("in.txt"));
  add("p0002.txt", quorle_cut_test::link_to("gone.txt"));
  const quorle_cut_test::folder_state links = snapshot();
  result r = run({"--dry-run"});
  EXPECT_EQ(r.run.out,
            listed("initializing.\r\nstart\r\n"
                   "'p0000.txt': 1 bytes, through a link to 'other.txt', "
                   "replaces a file of 12 bytes\r\n"
                   "'p0001.txt': 2 bytes, through a link to 'in.txt', would "
                   "fail\r\n"
                   "'p0002.txt': 2 bytes, through a link to 'gone.txt', new\r\n"
                   "3 pieces: 2 files would be made, 1 would fail."));
  EXPECT_EQ(r.run.err,
            "quorle_cut: cannot create 'p0001.txt': it is the input file\n");
  EXPECT_EQ(r.run.status, 1);
  EXPECT_EQ(snapshot(), links);
}

// ln -s gone p0003.txt; ln -s gone p0004.txt; echo b > p0005.txt after a
// run of three pieces: each link is a file of its own, left from an earlier
// run like the file after them, and the run and the dry run warn of all
// three; the links still lead to nothing.
TEST_F(E2eTest, TwoLinksToOneMissingNameAreEachLeftOver) {
  if (windows_) GTEST_SKIP() << "Wine shows no link to nothing";
  const tree before = {{"quorle_cut.ini", "in.txt\np\nK\ntxt\n"},
                       {"in.txt", "a\nKb\nKc\n"},
                       {"p0005.txt", "b\n"}};
  const std::string warning =
      "quorle_cut: warning: 3 files left from an earlier run, 'p0003.txt' to "
      "'p0005.txt'\n";
  for (const bool dry_run : {true, false}) {
    put(before);
    add("p0003.txt", quorle_cut_test::link_to("gone"));
    add("p0004.txt", quorle_cut_test::link_to("gone"));
    const quorle_cut_test::folder_state links = snapshot();
    result r = run(dry_run ? std::vector<std::string>{"-n"}
                           : std::vector<std::string>{});
    const char* label = dry_run ? "dry run" : "run";
    EXPECT_EQ(r.run.out,
              dry_run ? listed("initializing.\r\nstart\r\n"
                               "'p0000.txt': 1 bytes, new\r\n"
                               "'p0001.txt': 2 bytes, new\r\n"
                               "'p0002.txt': 2 bytes, new\r\n"
                               "'p0003.txt': left from an earlier run\r\n"
                               "'p0004.txt': left from an earlier run\r\n"
                               "'p0005.txt': left from an earlier run\r\n"
                               "3 files would be made.")
                      : "initializing.\r\nstart\r\n3 files has made.")
        << label;
    EXPECT_EQ(r.run.err, warning) << label;
    EXPECT_EQ(r.run.status, 0) << label;
    tree after = before;
    if (!dry_run) {
      after.insert(
          {{"p0000.txt", "a"}, {"p0001.txt", "Kb"}, {"p0002.txt", "Kc"}});
    }
    after["p0003.txt"] = after["p0004.txt"] = "";  // links to nothing
    EXPECT_EQ(r.files, after) << label;
    const quorle_cut_test::folder_state now = snapshot();
    for (const char* link : {"p0003.txt", "p0004.txt", "p0005.txt"}) {
      EXPECT_EQ(now.at(link), links.at(link)) << label << ": " << link;
    }
  }
}

// A NUL byte in a piece name would cut the name short at the system: a dry
// run refuses such a piece for that reason, as the run does, whatever the
// cut-short name leads to, a folder that is not there included; and the
// list of files left from an earlier run ends, though a file under the
// cut-short name would be there for every number. A run that does not end
// is ended by the alarm; the file size limit keeps what it writes on
// standard output meanwhile small.
TEST_F(E2eTest, PieceNameWithANulByteInADryRunAndARun) {
  const std::string started = "initializing.\r\nstart\r\n";
  const struct {
    const char* label;
    std::string ini;
    tree old;  // besides the settings file and the input
    std::string names[2];
    const char* dangling = nullptr;  // a link of this name to nothing
  } cases[] = {
      {"in the prefix",
       "in.txt\np\0x\nK\ntxt\n"s,
       {},
       {"'p\\x00x0000.txt'", "'p\\x00x0001.txt'"}},
      {"in the prefix, a file under the cut-short name",
       "in.txt\np\0x\nK\ntxt\n"s,
       {{"p", "old"}},
       {"'p\\x00x0000.txt'", "'p\\x00x0001.txt'"}},
      {"in the prefix, a folder under the cut-short name",
       "in.txt\np\0x\nK\ntxt\n"s,
       {{"p/", ""}},
       {"'p\\x00x0000.txt'", "'p\\x00x0001.txt'"}},
      {"in the extension, files under the cut-short names",
       "in.txt\np\nK\nt\0xt\n"s,
       {{"p0000.t", "old"}, {"p0001.t", "old"}, {"p0002.t", "old"}},
       {"'p0000.t\\x00xt'", "'p0001.t\\x00xt'"}},
      {"in the prefix, in a folder that is not there",
       "in.txt\nmissing/x\0y\nK\ntxt\n"s,
       {},
       {"'missing/x\\x00y0000.txt'", "'missing/x\\x00y0001.txt'"}},
      {"in the prefix, in a folder that is a link to nothing",
       "in.txt\ndangling/x\0y\nK\ntxt\n"s,
       {},
       {"'dangling/x\\x00y0000.txt'", "'dangling/x\\x00y0001.txt'"},
       "dangling"},
  };
  launch how;
  how.alarm_seconds = 20;
  if (!windows_) how.file_size_limit = 1024 * 1024;
  for (const auto& c : cases) {
    tree before = {{"quorle_cut.ini", c.ini}, {"in.txt", "a\nKb\n"}};
    before.insert(c.old.begin(), c.old.end());
    const std::string err =
        stderr_for({{"cannot create " + c.names[0], kNulInName},
                    {"cannot create " + c.names[1], kNulInName}});
    const std::string not_written =
        "quorle_cut: 2 of 2 pieces were not written" + line_end_;
    for (bool dry : {true, false}) {
      const std::string label =
          std::string(dry ? "dry run, " : "run, ") + c.label;
      put(before);
      tree after = before;
      if (c.dangling != nullptr) {
        add(c.dangling, quorle_cut_test::link_to("gone"));
        after[c.dangling] = "";  // as a link to nothing reads
      }
      how.args =
          dry ? std::vector<std::string>{"-n"} : std::vector<std::string>{};
      result r = run_with(how);
      EXPECT_EQ(r.run.out,
                dry ? listed(started + c.names[0] +
                             ": 1 bytes, would fail\r\n" + c.names[1] +
                             ": 2 bytes, would fail\r\n2 pieces, none would be "
                             "made: 2 would fail.")
                    : started + "2 files has made.")
          << label;
      EXPECT_EQ(r.run.err, dry ? err : err + not_written) << label;
      EXPECT_EQ(r.run.status, 1) << label;
      expect_files(label, r, after);
    }
  }
}

// An extension that climbs out of a folder of its own, d/../x or txt\..\x:
// Windows resolves the name by its text, so every number names x, and the
// list of files left from an earlier run ends after the first such name. On
// Linux the folders p0000.d... are missing, and a backslash is a byte of a
// name like any other. A run that does not end is ended by the alarm.
TEST_F(E2eTest, AnExtensionThatClimbsOutOfItsFolderEndsEveryWalk) {
  const std::string three = "a\nKb\nKc\n";
  const std::string started = "initializing.\r\nstart\r\n";
  launch how;
  how.alarm_seconds = 20;
  if (!windows_) how.file_size_limit = 1024 * 1024;
  for (const std::string ext : {"d/../x", "txt\\..\\x"}) {
    const bool folds = windows_, missing = !windows_ && ext[0] == 'd';
    const std::string ini = "in.txt\np\nK\n" + ext + "\n";
    const auto name = [&ext](int i) {
      return "'p000" + std::to_string(i) + "." + ext + "'";
    };
    const std::string refused = "it is " + name(0) + ", a piece of this run";
    std::vector<told> err;
    std::string listed = started;
    tree made = {{"quorle_cut.ini", ini}, {"in.txt", three}};
    const char* bodies[] = {"a", "Kb", "Kc"};
    for (int i = 0; i < 3; ++i) {
      const bool fails = missing || (folds && i > 0);
      if (fails) {
        err.push_back({"cannot create " + name(i),
                       missing ? kNoPath : reason{"", refused.c_str()}});
      }
      listed += name(i) + ": " + (i == 0 ? "1" : "2") + " bytes, " +
                (fails ? "would fail" : "new") + "\r\n";
      if (!missing && !folds) {
        made["p000" + std::to_string(i) + "." + ext] = bodies[i];
      }
    }
    if (folds) {
      listed += name(3) + ": written through " + name(0) + "\r\n";
      made["x"] = "a";
    }
    // What the dry run's last line and the run's last message count.
    const char* counted = err.empty()       ? "3 files would be made."
                          : err.size() == 3 ? "3 pieces, none would be made: "
                                              "3 would fail."
                                            : "3 pieces: 1 file would be made, "
                                              "2 would fail.";
    const std::string not_written =
        err.empty() ? ""
                    : "quorle_cut: " + std::to_string(err.size()) +
                          " of 3 pieces were not written" + line_end_;
    for (bool dry : {true, false}) {
      const std::string label = (dry ? "dry run, " : "run, ") + ext;
      put({{"quorle_cut.ini", ini}, {"in.txt", three}});
      how.args =
          dry ? std::vector<std::string>{"-n"} : std::vector<std::string>{};
      result r = run_with(how);
      EXPECT_EQ(r.run.out, dry ? this->listed(listed + counted)
                               : started + "3 files has made.")
          << label;
      EXPECT_EQ(r.run.err, stderr_for(err) + (dry ? "" : not_written)) << label;
      EXPECT_EQ(r.run.status, err.empty() ? 0 : 1) << label;
      expect_files(
          label, r,
          dry ? tree{{"quorle_cut.ini", ini}, {"in.txt", three}} : made);
    }
  }
}

// A piece name that ends in a folder separator ('/', on Windows '\\' too)
// is a folder's: the run refuses it for that reason, whether a folder, a
// file or nothing is under the name without it, and the dry run foresees
// the same. On Linux a backslash is a byte of a name like any other.
TEST_F(E2eTest, PieceNameThatEndsInAFolderSeparator) {
  const std::string three = "a\nKb\nKc\n";
  const std::string started = "initializing.\r\nstart\r\n";
  const char* bodies[] = {"a", "Kb", "Kc"};
  for (const std::string ext : {"txt/", "txt\\"}) {
    const std::string ini = "in.txt\np\nK\n" + ext + "\n";
    const tree before = {{"quorle_cut.ini", ini},
                         {"in.txt", three},
                         {"p0000.txt/", ""},
                         {"p0001.txt", "old"}};
    const bool refused = windows_ || ext.back() == '/';
    const std::string why = "the name ends in '" + ext.substr(3) + "'";
    std::string list = started;
    std::vector<told> err;
    tree made = before;
    for (int i = 0; i < 3; ++i) {
      const std::string name = "p000" + std::to_string(i) + "." + ext;
      list += "'" + name + "': " + (i == 0 ? "1" : "2") + " bytes, " +
              (refused ? "would fail" : "new") + "\r\n";
      if (refused)
        err.push_back(
            {"cannot create '" + name + "'", {why.c_str(), why.c_str()}});
      if (!refused) made[name] = bodies[i];
    }
    for (bool dry : {true, false}) {
      const std::string label = (dry ? "dry run, " : "run, ") + ext;
      put(before);
      result r = run(dry ? std::vector<std::string>{"-n"}
                         : std::vector<std::string>{});
      EXPECT_EQ(r.run.out,
                dry ? listed(list + (refused ? "3 pieces, none would be made: "
                                               "3 would fail."
                                             : "3 files would be made."))
                    : started + "3 files has made.")
          << label;
      EXPECT_EQ(r.run.err,
                stderr_for(err) + (refused && !dry
                                       ? "quorle_cut: 3 of 3 pieces were not "
                                         "written" +
                                             line_end_
                                       : ""))
          << label;
      EXPECT_EQ(r.run.status, refused ? 1 : 0) << label;
      expect_files(label, r, dry ? before : made);
    }
  }
}

// Piece names that lead elsewhere, as a dry run foresees them and as the
// run then makes them. A link to a file gives that file the piece and stays
// a link. Two names of one file take one piece, and the second is refused.
// A link to nothing creates what it names, seen from the link's own
// folder. A device or a FIFO takes every piece that goes into it, whatever
// names lead there. A dry run opens nothing, so a FIFO that nobody reads
// does not hold it up; the run finds no reader and fails that piece.
TEST_F(E2eTest, PieceNamesThatLeadElsewhere) {
  if (windows_) GTEST_SKIP() << "links, FIFOs and devices are Linux's own";
  using quorle_cut_test::fifo;
  using quorle_cut_test::hard_link_to;
  using quorle_cut_test::link_to;
  const std::string ini = "in.txt\np\nK\ntxt\n", three = "a\nKb\nKc\n";
  const std::string started = "initializing.\r\nstart\r\n";
  const std::string made = started + "3 files has made.";
  const std::string would = "3 files would be made.";
  const std::string would_one =
      "3 pieces: 2 files would be made, 1 would fail.";
  const reason kPieceZero = {"it is 'p0000.txt', a piece of this run", ""};
  const reason kNoReader = {"it is a FIFO that nothing reads", ""};
  const struct {
    const char* label;
    tree files;                   // put first
    quorle_cut_test::entries to;  // then these, in name order
    std::string dry_out;
    std::vector<told> dry_err;
    std::string out;  // of the run
    std::vector<told> err;
    tree after;                    // after the run, read through the links
    std::string not_written = "";  // the run's last message
  } cases[] = {
      {"a link to a file",
       {{"quorle_cut.ini", ini}, {"in.txt", three}, {"other.txt", "twelve"}},
       {{"p0001.txt", link_to("other.txt")}},
       started +
           "'p0000.txt': 1 bytes, new\r\n"
           "'p0001.txt': 2 bytes, through a link to 'other.txt', "
           "replaces a file of 6 bytes\r\n"
           "'p0002.txt': 2 bytes, new\r\n" +
           would,
       {},
       made,
       {},
       {{"quorle_cut.ini", ini},
        {"in.txt", three},
        {"other.txt", "Kb"},
        {"p0000.txt", "a"},
        {"p0001.txt", "Kb"},
        {"p0002.txt", "Kc"}}},
      {"two names of one file",
       {{"quorle_cut.ini", ini}, {"in.txt", three}, {"p0000.txt", "old"}},
       {{"p0001.txt", hard_link_to("p0000.txt")}},
       started +
           "'p0000.txt': 1 bytes, replaces a file of 3 bytes\r\n"
           "'p0001.txt': 2 bytes, would fail\r\n"
           "'p0002.txt': 2 bytes, new\r\n" +
           would_one,
       {{"cannot create 'p0001.txt'", kPieceZero}},
       made,
       {{"cannot create 'p0001.txt'", kPieceZero}},
       {{"quorle_cut.ini", ini},
        {"in.txt", three},
        {"p0000.txt", "a"},
        {"p0001.txt", "a"},
        {"p0002.txt", "Kc"}},
       "1 of 3 pieces was not written"},
      {"two links to /dev/null",
       {{"quorle_cut.ini", ini}, {"in.txt", three}},
       {{"p0000.txt", link_to("/dev/null")},
        {"p0001.txt", link_to("/dev/null")}},
       started +
           "'p0000.txt': 1 bytes, through a link to '/dev/null', into a "
           "device\r\n"
           "'p0001.txt': 2 bytes, through a link to '/dev/null', into a "
           "device\r\n"
           "'p0002.txt': 2 bytes, new\r\n" +
           would,
       {},
       made,
       {},
       {{"quorle_cut.ini", ini},
        {"in.txt", three},
        {"p0000.txt", ""},
        {"p0001.txt", ""},
        {"p0002.txt", "Kc"}}},
      {"a link to nothing in a missing folder",
       {{"quorle_cut.ini", ini}, {"in.txt", three}},
       {{"p0000.txt", link_to("nodir/gone.txt")}},
       started +
           "'p0000.txt': 1 bytes, through a link to 'nodir/gone.txt', would "
           "fail\r\n"
           "'p0001.txt': 2 bytes, new\r\n"
           "'p0002.txt': 2 bytes, new\r\n" +
           would_one,
       {{"cannot create 'p0000.txt'", kNoPath}},
       made,
       {{"cannot create 'p0000.txt'", kNoPath}},
       {{"quorle_cut.ini", ini},
        {"in.txt", three},
        {"p0000.txt", ""},  // the link, to nothing still
        {"p0001.txt", "Kb"},
        {"p0002.txt", "Kc"}},
       "1 of 3 pieces was not written"},
      {"links to nothing, in a folder of their own",
       {{"quorle_cut.ini", "in.txt\nsub/p\nK\ntxt\n"},
        {"in.txt", three},
        {"nodir/", ""},
        {"sub/", ""}},
       {{"sub/p0000.txt", link_to("../nodir/gone.txt")},
        {"sub/p0001.txt", link_to("nodir/gone.txt")}},
       started +
           "'sub/p0000.txt': 1 bytes, through a link to '../nodir/gone.txt', "
           "new\r\n"
           "'sub/p0001.txt': 2 bytes, through a link to 'nodir/gone.txt', "
           "would fail\r\n"
           "'sub/p0002.txt': 2 bytes, new\r\n" +
           would_one,
       {{"cannot create 'sub/p0001.txt'", kNoPath}},
       made,
       {{"cannot create 'sub/p0001.txt'", kNoPath}},
       {{"quorle_cut.ini", "in.txt\nsub/p\nK\ntxt\n"},
        {"in.txt", three},
        {"nodir/", ""},
        {"nodir/gone.txt", "a"},
        {"sub/", ""},
        {"sub/p0000.txt", "a"},
        {"sub/p0001.txt", ""},  // the link, to nothing still
        {"sub/p0002.txt", "Kc"}},
       "1 of 3 pieces was not written"},
      // Left from an earlier run: links into what the pieces are written
      // into, one to a file there, one to a name not made yet.
      {"leftover links into pieces' files",
       {{"quorle_cut.ini", ini}, {"in.txt", three}, {"p0001.txt", "old"}},
       {{"p0003.txt", link_to("p0001.txt")},
        {"p0004.txt", link_to("p0002.txt")}},
       started +
           "'p0000.txt': 1 bytes, new\r\n"
           "'p0001.txt': 2 bytes, replaces a file of 3 bytes\r\n"
           "'p0002.txt': 2 bytes, new\r\n"
           "'p0003.txt': written through 'p0001.txt'\r\n"
           "'p0004.txt': written through 'p0002.txt'\r\n" +
           would,
       {},
       made,
       {},
       {{"quorle_cut.ini", ini},
        {"in.txt", three},
        {"p0000.txt", "a"},
        {"p0001.txt", "Kb"},
        {"p0002.txt", "Kc"},
        {"p0003.txt", "Kb"},
        {"p0004.txt", "Kc"}}},
      {"a FIFO that nobody reads",
       {{"quorle_cut.ini", ini}, {"in.txt", three}},
       {{"p0001.txt", fifo()}},
       started +
           "'p0000.txt': 1 bytes, new\r\n"
           "'p0001.txt': 2 bytes, into a FIFO\r\n"
           "'p0002.txt': 2 bytes, new\r\n" +
           would,
       {},
       made,
       {{"cannot create 'p0001.txt'", kNoReader}},
       {{"quorle_cut.ini", ini},
        {"in.txt", three},
        {"p0000.txt", "a"},
        {"p0001.txt", kFifo},
        {"p0002.txt", "Kc"}},
       "1 of 3 pieces was not written"},
      {"two links to a FIFO that nobody reads",
       {{"quorle_cut.ini", ini}, {"in.txt", three}},
       {{"p0001.txt", link_to("pipe")},
        {"p0002.txt", link_to("pipe")},
        {"pipe", fifo()}},
       started +
           "'p0000.txt': 1 bytes, new\r\n"
           "'p0001.txt': 2 bytes, through a link to 'pipe', into a "
           "FIFO\r\n"
           "'p0002.txt': 2 bytes, through a link to 'pipe', into a "
           "FIFO\r\n" +
           would,
       {},
       made,
       {{"cannot create 'p0001.txt'", kNoReader},
        {"cannot create 'p0002.txt'", kNoReader}},
       {{"quorle_cut.ini", ini},
        {"in.txt", three},
        {"p0000.txt", "a"},
        {"p0001.txt", kFifo},
        {"p0002.txt", kFifo},
        {"pipe", kFifo}},
       "2 of 3 pieces were not written"},
  };
  for (const auto& c : cases) {
    put(c.files);
    for (const auto& e : c.to) add(e.first, e.second);
    const quorle_cut_test::folder_state before = snapshot();
    launch how;
    how.alarm_seconds = 20;  // the dry run must not wait for a FIFO's reader
    how.args = {"-n"};
    result r = run_with(how);
    const std::string dry = std::string("dry run, ") + c.label;
    EXPECT_EQ(r.run.out, listed(c.dry_out)) << dry;
    EXPECT_EQ(r.run.err, stderr_for(c.dry_err)) << dry;
    EXPECT_EQ(r.run.status, c.dry_err.empty() ? 0 : 1) << dry;
    EXPECT_EQ(snapshot(), before) << dry;

    how.args = {};
    r = run_with(how);
    const std::string label = std::string("run, ") + c.label;
    EXPECT_EQ(r.run.out, c.out) << label;
    EXPECT_EQ(r.run.err, stderr_for(c.err) +
                             (c.not_written.empty()
                                  ? ""
                                  : "quorle_cut: " + c.not_written + line_end_))
        << label;
    EXPECT_EQ(r.run.status, c.err.empty() ? 0 : 1) << label;
    EXPECT_EQ(r.files, c.after) << label;
    const quorle_cut_test::folder_state now = snapshot();
    for (const auto& e : c.to) {
      if (e.second.kind != quorle_cut_test::node::kLink) continue;
      EXPECT_EQ(now.at(e.first), "link to " + e.second.data)
          << label << ": " << e.first;
    }
  }
}

// Under Wine, a Linux symbolic link to /dev/null is told by what its open
// gives, a device, whose name is no Windows device's: refused as any device
// is, in the run and the dry run alike.
TEST_F(E2eTest, WineLinkToTheNullDeviceIsADevice) {
  if (!windows_) GTEST_SKIP() << "Linux's side: PieceNamesThatLeadElsewhere";
  const std::string ini = "in.txt\np\nK\ntxt\n";
  const std::string refused =
      "quorle_cut: cannot create 'p0001.txt': it is a device\r\n";
  put({{"quorle_cut.ini", ini}, {"in.txt", "a\nKb\nKc\n"}});
  add("p0001.txt", quorle_cut_test::link_to("/dev/null"));
  result r = run({"-n"});
  EXPECT_EQ(r.run.out,
            listed("initializing.\r\nstart\r\n'p0000.txt': 1 bytes, new\r\n"
                   "'p0001.txt': 2 bytes, would fail\r\n"
                   "'p0002.txt': 2 bytes, new\r\n"
                   "3 pieces: 2 files would be made, 1 would fail."));
  EXPECT_EQ(r.run.err, refused);
  EXPECT_EQ(r.run.status, 1);
  r = run();
  EXPECT_EQ(r.run.out, "initializing.\r\nstart\r\n3 files has made.");
  EXPECT_EQ(r.run.err,
            refused + "quorle_cut: 1 of 3 pieces was not written\r\n");
  EXPECT_EQ(r.run.status, 1);
  expect_files("a link to /dev/null", r,
               {{"quorle_cut.ini", ini},
                {"in.txt", "a\nKb\nKc\n"},
                {"p0000.txt", "a"},
                {"p0001.txt", ""},
                {"p0002.txt", "Kc"}});
  EXPECT_EQ(snapshot().at("p0001.txt"), "link to /dev/null");
}

// On Windows a file with the read-only attribute cannot be opened for
// writing: the dry run foresees that the piece fails, and why.
TEST_F(E2eTest, DryRunForeseesAReadOnlyFile) {
  if (!windows_) GTEST_SKIP() << "the user's permissions on Linux: fault_test";
  const std::string ini = "in.txt\np\nK\ntxt\n";
  put({{"quorle_cut.ini", ini}, {"in.txt", "a\nKb\n"}, {"p0001.txt", "old"}});
  const std::string piece = dir() + "/p0001.txt";
  ASSERT_EQ(chmod(piece.c_str(), 0444), 0);  // as Wine keeps the attribute
  result r = run({"-n"});
  EXPECT_EQ(r.run.out,
            listed("initializing.\r\nstart\r\n'p0000.txt': 1 bytes, new\r\n"
                   "'p0001.txt': 2 bytes, would fail\r\n2 pieces: 1 file "
                   "would be made, 1 would fail."));
  EXPECT_EQ(r.run.err,
            "quorle_cut: cannot create 'p0001.txt': Access denied" + line_end_);
  EXPECT_EQ(r.run.status, 1);
  expect_files(
      "read-only, dry run", r,
      {{"quorle_cut.ini", ini}, {"in.txt", "a\nKb\n"}, {"p0001.txt", "old"}});
  // Wine lets root write it all the same, where Windows refuses.
  if (geteuid() == 0) return;
  r = run();
  EXPECT_EQ(r.run.out, "initializing.\r\nstart\r\n2 files has made.");
  EXPECT_EQ(r.run.err,
            "quorle_cut: cannot create 'p0001.txt': Access denied" + line_end_ +
                "quorle_cut: 1 of 2 pieces was not written" + line_end_);
  EXPECT_EQ(r.run.status, 1);
}

// Windows drops a final full stop of a name: the dry run names the piece
// both as asked for and as the system makes it, beyond ASCII too (UTF-8
// names) and where each piece is a file in a folder of its own. Linux keeps
// the name.
TEST_F(E2eTest, DryRunNamesWhatWindowsMakesOfAName) {
  const std::string sho = "\xE7\xAB\xA0";  // 章 in UTF-8
  const std::string mark = "\xEF\xBB\xBF";
  const struct {
    const char* label;
    std::string ini;
    std::string piece[2];  // asked for
    std::string made[2];   // as Windows makes it
    std::string folders;   // a folder of each piece's own, as made
  } cases[] = {
      {"no extension",
       "in.txt\np\nK\n\n",
       {"p0000.", "p0001."},
       {"p0000", "p0001"},
       ""},
      {"no extension, UTF-8 names",
       mark + "in.txt\n" + sho + "\nK\n\n",
       {sho + "0000.", sho + "0001."},
       {sho + "0000", sho + "0001"},
       ""},
      {"a folder of its own for each piece",
       mark + "in.txt\n" + sho + "\nK\n/x.\n",
       {sho + "0000./x.", sho + "0001./x."},
       {sho + "0000./x", sho + "0001./x"},
       sho},
  };
  for (const auto& c : cases) {
    tree before = {{"quorle_cut.ini", c.ini}, {"in.txt", "a\nKb\n"}};
    const std::string dot = windows_ ? "" : ".";
    for (const char* n : {"0000", "0001"}) {
      if (!c.folders.empty()) before[c.folders + n + dot + "/"] = "";
    }
    put(before);
    result r = run({"-n"});
    std::string lines;
    for (int i = 0; i < 2; ++i) {
      lines += "'" + c.piece[i] + "'" +
               (windows_ ? " (made as '" + c.made[i] + "')" : "") + ": " +
               std::to_string(i + 1) + " bytes, new\r\n";
    }
    EXPECT_EQ(r.run.out, listed("initializing.\r\nstart\r\n" + lines +
                                "2 files would be made."))
        << c.label;
    EXPECT_EQ(r.run.err, "") << c.label;
    EXPECT_EQ(r.run.status, 0) << c.label;
    r = run();
    EXPECT_EQ(r.run.out, "initializing.\r\nstart\r\n2 files has made.")
        << c.label;
    tree want = before;
    for (int i = 0; i < 2; ++i) {
      std::string made = windows_ ? c.made[i] : c.piece[i];
      if (windows_ && !c.folders.empty()) made.erase(made.find("./"), 1);
      want[made] = i == 0 ? "a" : "Kb";
    }
    expect_files(c.label, r, want);
  }
}

// Windows: a pipe and a device are two files, never one. With the answers
// on a pipe, an input named NUL, in any letter case and with any extension,
// opens the null device, an empty input: one piece, empty, as the prompts
// give no header and no footer.
TEST_F(E2eTest, WindowsAnswersOnAPipeAndTheNullDeviceAsInput) {
  if (!windows_) GTEST_SKIP() << "NUL names a device on Windows alone";
  for (const std::string input : {"NUL", "nul.txt", "Nul.dat"}) {
    put({});
    result r = run({}, launch::feed::kPipe, input + " p K txt\r\n");
    EXPECT_EQ(r.run.out, "start\r\n1 files has made." + labels()) << input;
    // An empty input holds no keyword, which is warned of.
    EXPECT_EQ(r.run.err, "quorle_cut: warning: no line of '" + input +
                             "' holds the keyword 'K'\r\n")
        << input;
    EXPECT_EQ(r.run.status, 0) << input;
    expect_files(input, r, {{"p0000.txt", ""}});
  }
}

// Windows: the names of a settings file as they reach the system. Without a
// byte order mark, names are UTF-8 only when every one of lines 1 to 4 that
// is not ASCII is UTF-8, and never in a code page whose text can look like
// UTF-8, as Shift-JIS (932) can; names that are UTF-8 are handed over as
// Unicode whole, a byte that is not UTF-8 failing the name, and what the
// program asks about a name goes to the system in the same form. Names in
// the code page are its text: bytes that are none (81 7F in Shift-JIS) fail
// the name, and never make another. Wine keeps
// the Linux side's names as UTF-8: code page 932's half-width katakana
// ﾃｽ (C3 BD, U+00FD in UTF-8) is EF BE 83 EF BD BD there, and code page
// 1252's é and Ã¼ (the bytes E9 and C3 BC) are C3 A9 and C3 83 C2 BC.
TEST_F(E2eTest, WindowsNamesAsTheSettingsFileHoldsThem) {
  if (!windows_) GTEST_SKIP() << "code pages are Windows' own";
  const std::string started = "initializing.\r\nstart\r\n";
  const std::string sho = "\xE7\xAB\xA0";               // 章 in UTF-8
  const std::string tesu = "\xEF\xBE\x83\xEF\xBD\xBD";  // ﾃｽ in UTF-8
  // "No Unicode translation." as Wine words it in code page 932.
  const std::string no_translation =
      "Unicode \x95\xCF\x8A\xB7\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9"
      "\x82\xF1\x81\x42\r\n";
  const struct {
    const char* label;
    std::string lang;  // LANG for the program, when set
    std::string ini;
    tree before;  // besides the settings file
    int status;
    std::string out;
    std::string err;
    tree made;
  } cases[] = {
      // Read as the code page, and told with the remedy.
      {"Shift-JIS names that are UTF-8 too, Japanese system",
       "LANG=ja_JP.UTF-8",
       "in.txt\r\n\xC3\xBD\r\nK\r\ntxt\r\n",
       {{"in.txt", "a\nKb\n"}},
       0,
       started + "2 files has made.",
       "quorle_cut: warning: 'quorle_cut.ini' is read as code page 932 text, "
       "though it looks like UTF-8; save it as UTF-8 with a byte order mark "
       "to have it read as UTF-8\r\n",
       {{tesu + "0000.txt", "a"}, {tesu + "0001.txt", "Kb"}}},
      {"a byte that is not UTF-8 in a piece name, the file marked as UTF-8",
       "",
       "\xEF\xBB\xBFin.txt\np\xFFq\nK\ntxt\n",
       {{"in.txt", "a\nKb\n"}},
       1,
       started + "2 files has made.",
       "quorle_cut: cannot create 'p\xFFq0000.txt': No Unicode translation\r\n"
       "quorle_cut: cannot create 'p\xFFq0001.txt': No Unicode translation\r\n"
       "quorle_cut: 2 of 2 pieces were not written\r\n",
       {}},
      {"a byte pair that is no Shift-JIS in a piece name, Japanese system",
       "LANG=ja_JP.UTF-8",
       "in.txt\r\np\x81\x7Fq\r\nK\r\ntxt\r\n",
       {{"in.txt", "a\nKb\n"}},
       1,
       started + "2 files has made.",
       "quorle_cut: cannot create 'p\x81\\x7fq0000.txt': " + no_translation +
           "quorle_cut: cannot create 'p\x81\\x7fq0001.txt': " +
           no_translation + "quorle_cut: 2 of 2 pieces were not written\r\n",
       {}},
      {"a folder with a UTF-8 name as the input",
       "",
       sho + "dir\np\nK\ntxt\n",
       {{sho + "dir/", ""}},
       1,
       "initializing.\r\n0 files has made.",
       "quorle_cut: cannot open '" + sho + "dir': it is a folder\r\n",
       {}},
      {"a line of code page 1252 and a line that is UTF-8",
       "",
       "caf\xE9.txt\r\n\xC3\xBC-\r\nK\r\ntxt\r\n",
       {{"caf\xC3\xA9.txt", "a\nKb\n"}},
       0,
       started + "2 files has made.",
       "",
       {{"\xC3\x83\xC2\xBC-0000.txt", "a"},
        {"\xC3\x83\xC2\xBC-0001.txt", "Kb"}}},
  };
  for (const auto& c : cases) {
    tree before = c.before;
    before["quorle_cut.ini"] = c.ini;
    expect_windows_run(c.label, before, {}, c.lang,
                       {c.status, c.out, c.err, c.made});
  }
}

// Windows: -f opens the file whose name was typed, as the wide command line
// holds it, never the code page's look-alike of it (job-l.ini for job-ł.ini
// in code page 1252, job.ini for jöb.ini in 932), nor fails for a name the
// code page cannot hold at all; messages quote it as typed. Such a name
// makes names UTF-8; a settings file whose names are the code page's text
// takes its own name into the code page with them, and is kept from the
// pieces under it; where the code page cannot hold that name, nothing is
// cut. Wine keeps the Linux side's names as UTF-8.
TEST_F(E2eTest, WindowsSettingsFileNamedAsTyped) {
  if (!windows_) GTEST_SKIP() << "code pages are Windows' own";
  const std::string japanese = "LANG=ja_JP.UTF-8";
  const std::string l_stroke = "job-\xC5\x82.ini";  // job-ł.ini
  const std::string o_umlaut =
      "j\xC3\xB6"
      "b.ini";                                                // jöb.ini
  const std::string sho = "\xE7\xAB\xA0.ini";                 // 章.ini
  const std::string settei = "\xE8\xA8\xAD\xE5\xAE\x9A.ini";  // 設定.ini
  const std::string settei_sjis = "\x90\xDD\x92\xE8.ini";
  const std::string made = "initializing.\r\nstart\r\n2 files has made.";
  const tree cut = {{"L0000.txt", "a"}, {"L0001.txt", "Kb"}};
  const std::string into_itself =
      "in.txt\r\np\r\nK\r\nd/../" + settei_sjis + "\r\n";
  const struct {
    const char* label;
    std::string lang;
    std::vector<std::string> args;
    tree before;  // besides in.txt
    int status;
    std::string out;
    std::string err;
    tree after;  // besides `before`
  } cases[] = {
      {"beside its look-alike, code page 1252",
       "",
       {"-f", l_stroke},
       {{l_stroke, "in.txt\nL\nK\ntxt\n"},
        {"job-l.ini", "in.txt\nl\nK\ntxt\n"}},
       0,
       made,
       "",
       cut},
      {"beside its look-alike, code page 932",
       japanese,
       {"--settings=" + o_umlaut},
       {{o_umlaut, "in.txt\nL\nK\ntxt\n"}, {"job.ini", "in.txt\nl\nK\ntxt\n"}},
       0,
       made,
       "",
       cut},
      {"a name code page 1252 cannot hold",
       "",
       {"-f", sho},
       {{sho, "in.txt\nL\nK\ntxt\n"}},
       0,
       made,
       "",
       cut},
      {"a name code page 1252 cannot hold, missing",
       "",
       {"-f", sho},
       {},
       1,
       "0 files has made.",
       "quorle_cut: cannot open '" + sho + "': File not found\r\n",
       {}},
      {"an argument that is no option",
       "",
       {o_umlaut},
       {},
       2,
       "",
       "quorle_cut: unknown argument '" + o_umlaut +
           "'\r\nTry 'quorle_cut --help' for more information.\r\n",
       {}},
      // Each piece's name leads to the settings file, by its Shift-JIS name.
      {"Shift-JIS names in a file whose name code page 932 holds",
       japanese,
       {"-f", settei},
       {{settei, into_itself}, {"p0000.d/", ""}, {"p0001.d/", ""}},
       1,
       made,
       "quorle_cut: cannot create 'p0000.d/../" + settei_sjis +
           "': it is the settings file\r\n"
           "quorle_cut: cannot create 'p0001.d/../" +
           settei_sjis +
           "': it is the settings file\r\n"
           "quorle_cut: 2 of 2 pieces were not written\r\n",
       {}},
      {"Shift-JIS names in a file whose name code page 932 cannot hold",
       japanese,
       {"-f", o_umlaut},
       {{o_umlaut, "in.txt\r\n\x8F\xCD\r\nK\r\ntxt\r\n"}},
       1,
       "initializing.\r\n0 files has made.",
       "quorle_cut: cannot read '" + o_umlaut +
           "': its names are code page 932 text, which lacks a character of "
           "its own name; save it as UTF-8 with a byte order mark\r\n",
       {}},
  };
  for (const auto& c : cases) {
    tree before = c.before;
    before["in.txt"] = "a\nKb\n";
    expect_windows_run(c.label, before, c.args, c.lang,
                       {c.status, c.out, c.err, c.after});
  }
}

// A name longer than the system takes fails alike in the dry run and the
// run, for the system's reason: a part over 255 characters, and on Windows
// a full path over 259 too (names go to it in no \\?\ form); a missing
// folder on the way is told as such.
TEST_F(E2eTest, LongNamesFailAlikeInTheDryRunAndTheRun) {
  const std::string too_long =
      windows_ ? "File name is too long" : "File name too long";
  const std::string part(250, 'a');  // 258 with 0000.txt
  const std::string folder(200, 'f');
  const std::string path = folder + "/" + std::string(100, 'p');
  std::string long_path;
  while (long_path.size() < 5000) long_path += std::string(199, 'b') + "/";
  const struct {
    const char* label;
    std::string prefix;
    tree before;         // besides the settings file and the input
    bool made;           // the pieces are made
    std::string reason;  // else why not
  } cases[] = {
      {"a part of 258 characters", part, {}, false, too_long},
      {"a path of 300 characters",
       path,
       {{folder + "/", ""}},
       !windows_,
       too_long},
      {"a part of 258 characters in a missing folder",
       "none/" + part,
       {},
       false,
       // Windows is not asked: the name's length fails it first.
       windows_ ? too_long : "there is no folder 'none'"},
      // Its folder's path is too long to be looked at too.
      {"a path of 5000 characters in a missing folder",
       "none/" + long_path,
       {},
       false,
       too_long},
  };
  // As a message shows a name: its first 1000 bytes, then its length.
  const auto shown = [](const std::string& name) {
    if (name.size() <= 1000) return "'" + name + "'";
    return "'" + name.substr(0, 1000) + "'... (" + std::to_string(name.size()) +
           " bytes)";
  };
  for (const auto& c : cases) {
    const std::string ini = "in.txt\n" + c.prefix + "\nK\ntxt\n";
    tree before = c.before;
    before["quorle_cut.ini"] = ini;
    before["in.txt"] = "a\nKb\n";
    std::string err, listing = "initializing.\r\nstart\r\n";
    tree after = before;
    for (int i = 0; i < 2; ++i) {
      const std::string name = c.prefix + "000" + std::to_string(i) + ".txt";
      if (!c.made) {
        err += "quorle_cut: cannot create " + shown(name) + ": " + c.reason +
               line_end_;
      }
      listing += shown(name) + ": " + std::to_string(i + 1) + " bytes, " +
                 (c.made ? "new" : "would fail") + "\r\n";
      if (c.made) after[name] = i == 0 ? "a" : "Kb";
    }
    put(before);
    result r = run({"-n"});
    EXPECT_EQ(r.run.out,
              listed(listing + (c.made ? "2 files would be made."
                                       : "2 pieces, none would be made: 2 "
                                         "would fail.")))
        << c.label;
    EXPECT_EQ(r.run.err, err) << c.label << ", dry run";
    EXPECT_EQ(r.run.status, c.made ? 0 : 1) << c.label << ", dry run";
    expect_files(std::string(c.label) + ", dry run", r, before);
    r = run();
    EXPECT_EQ(r.run.out, "initializing.\r\nstart\r\n2 files has made.")
        << c.label;
    EXPECT_EQ(r.run.err,
              err + (c.made ? ""
                            : "quorle_cut: 2 of 2 pieces were not written" +
                                  line_end_))
        << c.label;
    EXPECT_EQ(r.run.status, c.made ? 0 : 1) << c.label;
    expect_files(c.label, r, after);
  }
}

}  // namespace
