// Runs the built program in a temporary folder and compares bytes exactly:
// standard output, every file in the folder afterwards, the exit status and
// standard error. The program is $QUORLE_CUT_BINARY, run
// through $QUORLE_CUT_RUNNER when set, which is how the Windows build runs
// (under Wine): the line ends of its own standard streams are CR LF.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"

namespace {

using tree = std::map<std::string, std::string>;  // path -> bytes; "d/" = folder

using quorle_cut_test::kPrompts;
using quorle_cut_test::slurp;

void spill(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

// Every file and folder below `root`, with the files' bytes.
tree list(const std::string& root) {
  tree files;
  quorle_cut_test::walk(root, [&](const std::string& path,
                                  const struct stat& st) {
    if (S_ISDIR(st.st_mode)) {
      files[path + "/"] = "";
    } else {
      files[path] = slurp(root + "/" + path);
    }
  });
  return files;
}

// The system's reason in a failure message, as the Linux build and the
// Windows build (under Wine, which words them its own way) give it.
struct reason {
  const char* posix;
  const char* windows;
};
const reason kNoFile = {"No such file or directory", "File not found"};
const reason kNoPath = {"No such file or directory", "Path not found"};
const reason kFolder = {"Is a directory", "it is a folder"};
const reason kInputFile = {"it is the input file", "it is the input file"};

// One failure as it is told: "cannot open 'in.txt'" and why.
struct told {
  std::string what;
  reason why;
};

struct result {
  int status = -1;
  std::string out;
  std::string err;
  tree files;
};

class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/quorle_cut_e2e.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    const char* binary = std::getenv("QUORLE_CUT_BINARY");
    ASSERT_NE(binary, nullptr) << "QUORLE_CUT_BINARY is not set";
    binary_ = binary;
    if (const char* runner = std::getenv("QUORLE_CUT_RUNNER")) runner_ = runner;
    windows_ = !runner_.empty();
    line_end_ = windows_ ? "\r\n" : "\n";
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  void put(const tree& files) {
    for (const auto& f : files) {
      std::string path = dir_ + "/" + f.first;
      if (f.first.back() == '/') {
        mkdir(path.c_str(), 0777);
      } else {
        spill(path, f.second);
      }
    }
  }

  // Runs the program in the folder with `args` and with `input` on standard
  // input (through a file, or a pipe when `through_pipe`; /dev/null when
  // there is none).
  result run(const std::vector<std::string>& args = {},
             const std::string* input = nullptr, bool through_pipe = false) {
    std::vector<const char*> argv;
    if (!runner_.empty()) argv.push_back(runner_.c_str());
    argv.push_back(binary_.c_str());
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    std::string in_path = input ? dir_ + ".stdin" : "/dev/null";
    if (input && !through_pipe) spill(in_path, *input);
    int pipe_ends[2] = {-1, -1};
    if (input && through_pipe && pipe(pipe_ends) != 0) return result();
    std::string out_path = dir_ + ".stdout", err_path = dir_ + ".stderr";
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      int in = pipe_ends[0] >= 0 ? pipe_ends[0]
                                 : open(in_path.c_str(), O_RDONLY);
      if (pipe_ends[1] >= 0) close(pipe_ends[1]);
      int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      execvp(argv[0], const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    if (pipe_ends[0] >= 0) {
      // The answers are short: the pipe holds them all, and the writing end
      // is closed so that the program meets the end of its input.
      close(pipe_ends[0]);
      EXPECT_EQ(write(pipe_ends[1], input->data(), input->size()),
                static_cast<ssize_t>(input->size()));
      close(pipe_ends[1]);
    }
    result r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out_path);
    r.err = slurp(err_path);
    r.files = list(dir_);
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    if (input && !through_pipe) unlink(in_path.c_str());
    return r;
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

  std::string dir_;
  std::string binary_;
  std::string runner_;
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
    std::string cmd = "rm -rf '" + dir_ + "'/*";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    put({{"quorle_cut.ini", kIni}, {"novel.txt", kNovel}});
    put(old);
    result r = run();
    const std::string label = std::to_string(old.size()) + " old files";
    EXPECT_EQ(r.out, "initializing.\r\nstart\r\n3 files has made.") << label;
    EXPECT_EQ(r.err, "") << label;
    EXPECT_EQ(r.status, 0) << label;
    EXPECT_EQ(r.files,
              (tree{{"quorle_cut.ini", kIni},
                    {"novel.txt", kNovel},
                    {"chapter0000.txt", b + "Title" + e},
                    {"chapter0001.txt", b + "Chapter 1 Onetext a" + e},
                    {"chapter0002.txt", b + "Chapter 2 Twotext b" + e}}))
        << label;
  }
}

// Standard input as a file, and as a pipe whose writer has gone at the end.
TEST_F(E2eTest, PromptsFromAFileOrAPipe) {
  for (bool through_pipe : {false, true}) {
    const char* label = through_pipe ? "pipe" : "file";
    std::string cmd = "rm -rf '" + dir_ + "'/*";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    put({{"novel.txt", kNovel}});
    std::string answers = "novel.txt chapter Chapter txt\r\n";
    result r = run({}, &answers, through_pipe);
    EXPECT_EQ(r.out, std::string("start\r\n3 files has made.") + kPrompts)
        << label;
    EXPECT_EQ(r.err, "") << label;
    EXPECT_EQ(r.status, 0) << label;
    EXPECT_EQ(r.files, (tree{{"novel.txt", kNovel},
                             {"chapter0000.txt", "Title"},
                             {"chapter0001.txt", "Chapter 1 Onetext a"},
                             {"chapter0002.txt", "Chapter 2 Twotext b"}}))
        << label;
  }
}

TEST_F(E2eTest, NoSettingsAndNoStandardInput) {
  result r = run();
  EXPECT_EQ(r.out, std::string("0 files has made.") + kPrompts);
  EXPECT_EQ(r.err,
            "quorle_cut: no input file named ('quorle_cut.ini' is missing and "
            "standard input gave no answer)" + line_end_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.files, tree{});
}

// Failures: standard output stays as it would be, standard error tells, the
// exit status is 1, and no file but the pieces is touched.
TEST_F(E2eTest, Failures) {
  const struct {
    const char* label;
    tree before;
    std::string out;
    tree after;  // in addition to `before`
    std::vector<told> err;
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
      {"piece folder does not exist",
       {{"quorle_cut.ini", "in.txt\nnone/p\nK\ntxt\n"}, {"in.txt", "a\nKb\n"}},
       "initializing.\r\nstart\r\n2 files has made.",
       {},
       {{"cannot create 'none/p0000.txt'", kNoPath},
        {"cannot create 'none/p0001.txt'", kNoPath}}},
      {"input named as a piece",
       {{"quorle_cut.ini", "./p0001.txt\np\nK\ntxt\n"},
        {"p0001.txt", "a\nKb\nKc\n"}},
       "initializing.\r\nstart\r\n3 files has made.",
       {{"p0000.txt", "a"}, {"p0002.txt", "Kc"}},
       {{"cannot create 'p0001.txt'", kInputFile}}},
      {"input named as a piece through a folder",
       {{"quorle_cut.ini", "sub/../p0000.txt\np\nK\ntxt\n"},
        {"sub/", ""},
        {"p0000.txt", "a\nKb\n"}},
       "initializing.\r\nstart\r\n2 files has made.",
       {{"p0001.txt", "Kb"}},
       {{"cannot create 'p0000.txt'", kInputFile}}},
  };
  for (const auto& c : cases) {
    std::string cmd = "rm -rf '" + dir_ + "'/*";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    put(c.before);
    result r = run();
    tree want = c.before;
    want.insert(c.after.begin(), c.after.end());
    EXPECT_EQ(r.out, c.out) << c.label;
    EXPECT_EQ(r.status, 1) << c.label;
    EXPECT_EQ(r.err, stderr_for(c.err)) << c.label;
    EXPECT_EQ(r.files, want) << c.label;
  }
}

TEST_F(E2eTest, FailureMessageNamesTheFileAndTheReason) {
  put({{"quorle_cut.ini", "in.txt\nout/p\nK\ntxt\n"}, {"in.txt", "x\n"}});
  result r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, stderr_for({{"cannot create 'out/p0000.txt'", kNoPath}}));
}

// What --help prints, with '\n' for the platform's line end.
const char kUsage[] = R"(Usage: quorle_cut [--help | --version]
Cuts one text file into numbered piece files: a new piece begins at every
line that holds the keyword, and each piece gets the same header and footer.

Run without arguments, it reads quorle_cut.ini in the current folder: the
input file, the piece prefix, the keyword and the extension one line each,
then the header and the footer, each ending at a '%'. Without that file it
asks four questions for the first four. It prints "initializing." when it
read the settings file, "start" when it opened the input, and at the end
"N files has made."; the pieces are PREFIX0000.EXT, PREFIX0001.EXT, ...

Options:
  -h, --help, /?  print this text and exit
  --version       print the version and exit

Exit status: 0 success, 1 a failure during a run (told on standard error),
2 a usage error. See 'man quorle_cut' (or README.md) for the rest.
)";

std::string with_line_ends(const std::string& text, const std::string& eol) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += eol;
    } else {
      out += c;
    }
  }
  return out;
}

// Help and version print and exit; any other argument, or a second one, is
// a usage error. None of them reads or writes a file, though the folder
// holds a settings file and an input that a run would cut.
TEST_F(E2eTest, CommandLine) {
  const std::string usage = with_line_ends(kUsage, line_end_);
  const std::string version = "quorle_cut " QUORLE_CUT_VERSION + line_end_;
  auto unknown = [this](const std::string& shown) {
    return "quorle_cut: unknown argument '" + shown + "'" + line_end_ +
           "Try 'quorle_cut --help' for more information." + line_end_;
  };
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{"/?"}, 0, usage, ""},
      {{"--version"}, 0, version, ""},
      {{"novel.txt"}, 2, "", unknown("novel.txt")},
      {{"quorle_cut.ini"}, 2, "", unknown("quorle_cut.ini")},
      {{"--Help"}, 2, "", unknown("--Help")},
      {{"-help"}, 2, "", unknown("-help")},
      {{"--version=2"}, 2, "", unknown("--version=2")},
      {{"-"}, 2, "", unknown("-")},
      {{"--"}, 2, "", unknown("--")},
      {{""}, 2, "", unknown("")},
      {{"--help", "novel.txt"}, 2, "", unknown("novel.txt")},
      {{"novel.txt", "--help"}, 2, "", unknown("novel.txt")},
      {{"--version", "--help"}, 2, "", unknown("--help")},
      {{"--help", "--help"}, 2, "", unknown("--help")},
      {{"\x1b[31mred\x1b[0m"}, 2, "", unknown("\\x1b[31mred\\x1b[0m")},
      {{"tab\tline\nreturn\rdel\x7f\x01"},
       2,
       "",
       unknown("tab\\tline\\nreturn\\rdel\\x7f\\x01")},
  };
  const tree before = {{"quorle_cut.ini", kIni}, {"novel.txt", kNovel}};
  for (const auto& c : cases) {
    std::string label = "arguments " + ::testing::PrintToString(c.args);
    std::string cmd = "rm -rf '" + dir_ + "'/*";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    put(before);
    result r = run(c.args);
    EXPECT_EQ(r.status, c.status) << label;
    EXPECT_EQ(r.out, c.out) << label;
    EXPECT_EQ(r.err, c.err) << label;
    EXPECT_EQ(r.files, before) << label;
  }
}

TEST_F(E2eTest, UsageLinesFitEightyColumns) {
  std::istringstream usage(kUsage);
  for (std::string line; std::getline(usage, line);) {
    EXPECT_LE(line.size(), 80u) << line;
  }
}

// The settings file is never emptied, by whatever name a piece reaches it;
// the reason is the program's own, the same on every system.
TEST_F(E2eTest, SettingsFileNamedAsAPieceIsKept) {
  const tree before = {{"quorle_cut.ini", "in.txt\np\nK\nd/../quorle_cut.ini\n"},
                       {"in.txt", "a\n"},
                       {"p0000.d/", ""}};
  put(before);
  result r = run();
  EXPECT_EQ(r.out, "initializing.\r\nstart\r\n1 files has made.");
  EXPECT_EQ(r.err,
            "quorle_cut: cannot create 'p0000.d/../quorle_cut.ini': it is the "
            "settings file" + line_end_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.files, before);
}

// A name in a message shows its control bytes escaped, so that it cannot
// act on the terminal or split the line; the system's reason follows.
TEST_F(E2eTest, ControlBytesInANameAreShownEscaped) {
  put({{"quorle_cut.ini", "in\x1b[2J\r\x7f\t.txt\np\nK\ntxt\n"}});
  result r = run();
  EXPECT_EQ(r.out, "initializing.\r\n0 files has made.");
  EXPECT_EQ(r.status, 1);
  const std::string head = "quorle_cut: cannot open 'in\\x1b[2J\\r\\x7f\\t.txt': ";
  EXPECT_EQ(r.err.substr(0, head.size()), head);
  const std::size_t end = r.err.size() - std::min(r.err.size(), line_end_.size());
  EXPECT_EQ(r.err.substr(end), line_end_);
  EXPECT_EQ(std::count_if(r.err.begin(), r.err.begin() + end,
                          [](char c) {
                            unsigned char b = static_cast<unsigned char>(c);
                            return b < 0x20 || b == 0x7f;
                          }),
            0)
      << r.err;
}

}  // namespace
