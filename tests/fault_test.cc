// Runs the built program ($QUORLE_CUT_BINARY) for real under the faults that
// Linux can produce: a piece name the system refuses, a file size limit and
// a full device in the middle of a piece, a FIFO nobody reads as a piece, a
// folder where a file is expected, a read error, the input or the settings
// file under another name among the pieces (links), standard output closed
// or a pipe nobody reads, standard input a folder, very large values, and
// too little memory. Every run happens in a temporary folder, in a child
// process that an alarm ends if it hangs, with the signals at their default
// actions and the limits set as ulimit sets them; its peak memory comes
// back from wait4(). A failure must be told on standard error in one line
// per fault, give exit status 1, leave every file but the pieces as it was
// (bytes and modification time) and every other piece whole. The paths
// that a name can take are end-to-end cases (e2e_test.cc).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/support.h"

namespace {

using quorle_cut_test::labels;
using quorle_cut_test::launch;
using quorle_cut_test::outcome;

constexpr std::size_t kMib = 1024 * 1024;
// Long enough for half a gibibyte under the sanitizers; a run that takes
// longer hangs.
constexpr unsigned kAlarmSeconds = 300;
// Peak resident memory of one run. The cut streams, so only what a value
// holds itself (the 10 MiB header) may stay in memory.
constexpr long kMemoryLimitKib = 40 * 1024;

// ---- file contents as runs of repeated text ----

// Big files are written and checked through these runs, so that this
// process stays small: a child's peak memory counts what it shares with
// this process until the exec.
struct repeat {
  std::string text;
  std::size_t times = 1;
};
using content = std::vector<repeat>;

// `times` copies of `text`, stored as a few runs of a larger text so that
// reading them back goes fast.
content lots(const std::string& text, std::size_t times) {
  std::size_t per =
      std::min(times, std::max<std::size_t>(1, 65536 / text.size()));
  if (per == 0) return {};
  std::string big;
  for (std::size_t i = 0; i < per; ++i) big += text;
  content c = {{big, times / per}};
  if (times % per != 0) c.push_back({text, times % per});
  return c;
}

content operator+(content a, const content& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
content operator+(content a, const std::string& b) { return a + content{{b}}; }
content operator+(const std::string& a, const content& b) {
  return content{{a}} + b;
}
content text(const std::string& s) { return content{{s}}; }

std::size_t size_of(const content& c) {
  std::size_t n = 0;
  for (const repeat& r : c) n += r.text.size() * r.times;
  return n;
}

// Hands out the bytes of a content in order.
class content_reader {
 public:
  explicit content_reader(const content& c) : c_(c) {}
  std::size_t read(char* data, std::size_t size) {
    std::size_t got = 0;
    while (got < size && run_ < c_.size()) {
      const repeat& r = c_[run_];
      if (r.text.empty() || done_ == r.times) {
        ++run_;
        done_ = 0;
        continue;
      }
      std::size_t n = std::min(size - got, r.text.size() - pos_);
      std::memcpy(data + got, r.text.data() + pos_, n);
      got += n;
      pos_ += n;
      if (pos_ == r.text.size()) {
        pos_ = 0;
        ++done_;
      }
    }
    return got;
  }

 private:
  const content& c_;
  std::size_t run_ = 0;
  std::size_t done_ = 0;
  std::size_t pos_ = 0;
};

void write_content(const std::string& path, const content& c) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  content_reader reader(c);
  std::vector<char> buffer(kMib);
  while (std::size_t n = reader.read(buffer.data(), buffer.size())) {
    ASSERT_EQ(std::fwrite(buffer.data(), 1, n, f), n) << path;
  }
  ASSERT_EQ(std::fclose(f), 0) << path;
}

// Empty when the file holds exactly `c`; otherwise where it differs.
std::string compare_content(const std::string& path, const content& c) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "missing";
  content_reader reader(c);
  std::size_t block = std::min(kMib, size_of(c) + 1);
  std::vector<char> want(block), got(block);
  std::size_t offset = 0;
  std::string verdict;
  for (;;) {
    std::size_t w = reader.read(want.data(), want.size());
    std::size_t g = std::fread(got.data(), 1, w == 0 ? 1 : w, f);
    std::size_t same = 0;
    while (same < std::min(w, g) && want[same] == got[same]) ++same;
    if (same < w || g > w) {
      verdict = "differs at byte " + std::to_string(offset + same) + " of " +
                std::to_string(size_of(c));
      if (same < g && same < w && w < 200) {
        verdict += ": holds '" + std::string(got.data(), g) + "', want '" +
                   std::string(want.data(), w) + "'";
      }
      break;
    }
    if (w == 0) break;
    offset += w;
  }
  std::fclose(f);
  return verdict;
}

// ---- the folder of a run ----

// What put() makes; what the run leaves is compared as
// quorle_cut_test::describe() tells it.
using quorle_cut_test::fifo;
using quorle_cut_test::file;
using quorle_cut_test::folder;
using quorle_cut_test::hard_link_to;
using quorle_cut_test::link_to;
using quorle_cut_test::unix_socket;
using tree = quorle_cut_test::entries;
using state = quorle_cut_test::folder_state;

// ---- running the program ----

launch file_size_limit(rlim_t bytes) {
  launch how;
  how.file_size_limit = bytes;
  return how;
}
// Standard input the existing `path`.
launch input_from(const std::string& path) {
  launch how;
  how.in = launch::feed::kFile;
  how.input_path = path;
  return how;
}
// Standard input a file of `answers`, standard output as `out` says.
launch answers(const std::string& answers,
               launch::sink out = launch::sink::kFile) {
  launch how;
  how.in = launch::feed::kFile;
  how.input = answers;
  how.out = out;
  return how;
}
launch output(launch::sink out) {
  launch how;
  how.out = out;
  return how;
}
// Standard output, or standard error, redirected to `path` as a shell's >
// does it: the file is created or emptied before the program starts.
launch output_to(const std::string& path) {
  launch how;
  how.output_path = path;
  return how;
}
// quorle_cut >> path
launch appended_to(const std::string& path) {
  launch how = output_to(path);
  how.append_output = true;
  return how;
}
launch errors_to(const std::string& path) {
  launch how;
  how.error_path = path;
  return how;
}
// Standard input a pipe that gets `bytes`, then ends.
launch piped(const std::string& bytes) {
  launch how;
  how.in = launch::feed::kPipe;
  how.input = bytes;
  return how;
}
// Standard input the descriptor `fd`.
launch input_fd(int fd) {
  launch how;
  how.in = launch::feed::kDescriptor;
  how.input_fd = fd;
  return how;
}

// The master side of a pseudo-terminal whose other side is closed: a
// terminal that has hung up, whose reads fail with EIO. -1 on failure.
int hung_up_terminal() {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return -1;
  const char* name =
      grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
  int slave = name != nullptr ? open(name, O_RDWR | O_NOCTTY) : -1;
  if (slave < 0) {
    close(master);
    return -1;
  }
  close(slave);
  return master;
}

// Settings "in.txt", `output`, "K", "txt"; header "<" and footer ">", each
// followed by a line end in the pieces.
std::string ini(const std::string& output = "p",
                const std::string& input = "in.txt") {
  return input + "\n" + output + "\nK\ntxt\n<\n%>\n%";
}
std::string wrap(const std::string& body) { return "<\r\n" + body + ">\r\n"; }

class FaultTest : public quorle_cut_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (HasFatalFailure()) return;
    sanitized_ = std::getenv("QUORLE_CUT_SANITIZED") != nullptr;
  }

  outcome run(launch how = launch(),
              const std::vector<std::string>& args = {}) {
    how.args = args;
    how.alarm_seconds = kAlarmSeconds;
    return run_here(how);
  }

  // The run ended by itself with `status`, told exactly `err`, wrote `out`
  // (when standard output is a file), left every file in `before` that is
  // not one of `pieces` as it was, and made exactly the `pieces`.
  void expect(const std::string& label, const state& before, const outcome& r,
              int status, const std::string& out, const std::string& err,
              const std::map<std::string, content>& pieces) {
    ASSERT_TRUE(r.exited) << label << ": ended by signal " << r.signal << " ("
                          << strsignal(r.signal) << ")";
    EXPECT_EQ(r.status, status) << label;
    EXPECT_EQ(r.out, out) << label;
    EXPECT_EQ(r.err, err) << label;
    state after = snapshot();
    for (const auto& f : before) {
      if (pieces.count(f.first) != 0) continue;
      auto now = after.find(f.first);
      ASSERT_NE(now, after.end()) << label << ": " << f.first << " is gone";
      EXPECT_EQ(now->second, f.second) << label << ": " << f.first;
    }
    for (const auto& f : after) {
      EXPECT_TRUE(before.count(f.first) != 0 || pieces.count(f.first) != 0)
          << label << ": made " << f.first;
    }
    for (const auto& p : pieces) {
      EXPECT_EQ(compare_content(dir() + "/" + p.first, p.second), "")
          << label << ": " << p.first;
    }
  }

  void expect_memory_bounded(const std::string& label, const outcome& r) {
    std::printf("%s: peak memory %ld KiB%s\n", label.c_str(), r.max_rss_kib,
                sanitized_ ? " (not checked: sanitizers)" : "");
    if (!sanitized_) {
      EXPECT_LT(r.max_rss_kib, kMemoryLimitKib) << label;
    }
  }

  bool sanitized_ = false;
};

using pieces = std::map<std::string, content>;

// In a forked reader of a FIFO: copies all it holds, blocking, into the
// file `to`, and ends the child with 0, or 1 where the copy failed.
[[noreturn]] void read_all_and_exit(int fd, const std::string& to) {
  fcntl(fd, F_SETFL, 0);
  std::FILE* out = std::fopen(to.c_str(), "wb");
  char buffer[4096];
  ssize_t n;
  while (out != nullptr && (n = read(fd, buffer, sizeof buffer)) > 0) {
    std::fwrite(buffer, 1, static_cast<std::size_t>(n), out);
  }
  _exit(out != nullptr && std::fclose(out) == 0 ? 0 : 1);
}

TEST_F(FaultTest, EachFaultIsToldAndSparesEverythingElse) {
  const std::string long_body = "K" + std::string(300000, 'b');
  const std::string short_body = "K" + std::string(5000, 'b');
  const std::string three = "a\nKb\nKc\n";
  const pieces three_pieces = {{"p0000.txt", text(wrap("a"))},
                               {"p0001.txt", text(wrap("Kb"))},
                               {"p0002.txt", text(wrap("Kc"))}};
  const std::string started = "initializing.\r\nstart\r\n";
  // The last line of standard error after one piece of three failed.
  const std::string kOneOfThree = "quorle_cut: 1 of 3 pieces was not written\n";
  const int terminal = hung_up_terminal();
  ASSERT_GE(terminal, 0) << "no pseudo-terminal";
  const struct {
    const char* label;
    tree before;
    launch how;
    std::string out;
    std::string err;
    pieces made;
  } cases[] = {
      {"piece name taken by a folder",
       {{"quorle_cut.ini", file(ini())},
        {"in.txt", file(three)},
        {"p0001.txt", folder()}},
       {},
       started + "3 files has made.",
       "quorle_cut: cannot create 'p0001.txt': Is a directory\n" + kOneOfThree,
       {{"p0000.txt", text(wrap("a"))}, {"p0002.txt", text(wrap("Kc"))}}},
      {"file size limit inside the first write of a piece",
       {{"quorle_cut.ini", file(ini())},
        {"in.txt", file("a\n" + long_body + "\nKc\n")}},
       file_size_limit(65536),
       started + "3 files has made.",
       "quorle_cut: cannot write 'p0001.txt': File too large\n" + kOneOfThree,
       {{"p0000.txt", text(wrap("a"))},
        {"p0001.txt", text(wrap(long_body).substr(0, 65536))},
        {"p0002.txt", text(wrap("Kc"))}}},
      // The piece goes out in one write, at its close: the system takes
      // part of it, and refuses the rest only when asked again.
      {"file size limit in the last write of a piece",
       {{"quorle_cut.ini", file(ini())},
        {"in.txt", file("a\n" + short_body + "\nKc\n")}},
       file_size_limit(4096),
       started + "3 files has made.",
       "quorle_cut: cannot write 'p0001.txt': File too large\n" + kOneOfThree,
       {{"p0000.txt", text(wrap("a"))},
        {"p0001.txt", text(wrap(short_body).substr(0, 4096))},
        {"p0002.txt", text(wrap("Kc"))}}},
      // The first 256 KiB of the piece go out when the buffer is full; the
      // limit falls in the rest, written when the piece is closed.
      {"file size limit in the last of several writes of a piece",
       {{"quorle_cut.ini", file(ini())},
        {"in.txt", file("a\n" + long_body + "\nKc\n")}},
       file_size_limit(290000),
       started + "3 files has made.",
       "quorle_cut: cannot write 'p0001.txt': File too large\n" + kOneOfThree,
       {{"p0000.txt", text(wrap("a"))},
        {"p0001.txt", text(wrap(long_body).substr(0, 290000))},
        {"p0002.txt", text(wrap("Kc"))}}},
      {"device full in the middle of a piece",
       {{"quorle_cut.ini", file(ini())},
        {"in.txt", file(three)},
        {"p0001.txt", link_to("/dev/full")}},
       {},
       started + "3 files has made.",
       "quorle_cut: cannot write 'p0001.txt': No space left on device\n" +
           kOneOfThree,
       {{"p0000.txt", text(wrap("a"))}, {"p0002.txt", text(wrap("Kc"))}}},
      {"input fails at its first read",
       {{"quorle_cut.ini", file(ini("p", "/proc/self/mem"))}},
       {},
       started + "1 files has made.",
       "quorle_cut: cannot read '/proc/self/mem': Input/output error\n",
       {{"p0000.txt", text(wrap(""))}}},
      {"settings file fails at its first read",
       {{"quorle_cut.ini", link_to("/proc/self/mem")}, {"in.txt", file(three)}},
       {},
       "initializing.\r\n0 files has made.",
       "quorle_cut: cannot read 'quorle_cut.ini': Input/output error\n",
       {}},
      {"settings file is a folder",
       {{"quorle_cut.ini", folder()}, {"in.txt", file("a\nKb\n")}},
       answers("in.txt p K txt\n"),
       "start\r\n2 files has made." + labels(),
       "quorle_cut: cannot open 'quorle_cut.ini': Is a directory\n",
       {{"p0000.txt", text("a")}, {"p0001.txt", text("Kb")}}},
      {"input reached through a symbolic link named as a piece",
       {{"quorle_cut.ini", file(ini("p", "p0001.txt"))},
        {"in.txt", file(three)},
        {"p0001.txt", link_to("in.txt")}},
       {},
       started + "3 files has made.",
       "quorle_cut: cannot create 'p0001.txt': it is the input file\n" +
           kOneOfThree,
       {{"p0000.txt", text(wrap("a"))}, {"p0002.txt", text(wrap("Kc"))}}},
      {"input under another hard link named as a piece",
       {{"quorle_cut.ini", file(ini())},
        {"in.txt", file(three)},
        {"p0001.txt", hard_link_to("in.txt")}},
       {},
       started + "3 files has made.",
       "quorle_cut: cannot create 'p0001.txt': it is the input file\n" +
           kOneOfThree,
       {{"p0000.txt", text(wrap("a"))}, {"p0002.txt", text(wrap("Kc"))}}},
      {"settings file under another hard link named as a piece",
       {{"quorle_cut.ini", file(ini("r"))},
        {"in.txt", file(three)},
        {"r0001.txt", hard_link_to("quorle_cut.ini")}},
       {},
       started + "3 files has made.",
       "quorle_cut: cannot create 'r0001.txt': it is the settings file\n" +
           kOneOfThree,
       {{"r0000.txt", text(wrap("a"))}, {"r0002.txt", text(wrap("Kc"))}}},
      {"settings file reached through a symbolic link named as a piece",
       {{"quorle_cut.ini", file(ini())},
        {"in.txt", file(three)},
        {"p0001.txt", link_to("quorle_cut.ini")}},
       {},
       started + "3 files has made.",
       "quorle_cut: cannot create 'p0001.txt': it is the settings file\n" +
           kOneOfThree,
       {{"p0000.txt", text(wrap("a"))}, {"p0002.txt", text(wrap("Kc"))}}},
      // A link left from earlier work, either way: one piece never
      // overwrites another, and each piece made keeps its own text.
      {"a piece named as a link to an earlier piece",
       {{"quorle_cut.ini", file(ini())},
        {"in.txt", file(three)},
        {"p0001.txt", link_to("p0000.txt")}},
       {},
       started + "3 files has made.",
       "quorle_cut: cannot create 'p0001.txt': it is 'p0000.txt', a piece of "
       "this run\n" +
           kOneOfThree,
       {{"p0000.txt", text(wrap("a"))}, {"p0002.txt", text(wrap("Kc"))}}},
      {"a piece named as a link to a later piece",
       {{"quorle_cut.ini", file(ini())},
        {"in.txt", file(three)},
        {"p0000.txt", link_to("p0001.txt")},
        {"p0001.txt", file("old")}},
       {},
       started + "3 files has made.",
       "quorle_cut: cannot create 'p0001.txt': it is 'p0000.txt', a piece of "
       "this run\n" +
           kOneOfThree,
       {{"p0001.txt", text(wrap("a"))}, {"p0002.txt", text(wrap("Kc"))}}},
      {"two pieces named as hard links of one file",
       {{"quorle_cut.ini", file(ini())},
        {"in.txt", file(three)},
        {"p0000.txt", file("old")},
        {"p0001.txt", hard_link_to("p0000.txt")}},
       {},
       started + "3 files has made.",
       "quorle_cut: cannot create 'p0001.txt': it is 'p0000.txt', a piece of "
       "this run\n" +
           kOneOfThree,
       {{"p0000.txt", text(wrap("a"))},
        {"p0001.txt", text(wrap("a"))},
        {"p0002.txt", text(wrap("Kc"))}}},
      // quorle_cut > p0000.txt: the file holds what went to the stream.
      {"standard output redirected to a piece",
       {{"quorle_cut.ini", file(ini())}, {"in.txt", file(three)}},
       output_to(dir() + "/p0000.txt"),
       started + "3 files has made.",
       "quorle_cut: cannot create 'p0000.txt': it is standard output\n" +
           kOneOfThree,
       {{"p0000.txt", text(started + "3 files has made.")},
        {"p0001.txt", text(wrap("Kb"))},
        {"p0002.txt", text(wrap("Kc"))}}},
      {"standard error redirected to a piece",
       {{"quorle_cut.ini", file(ini())}, {"in.txt", file(three)}},
       errors_to(dir() + "/p0001.txt"),
       started + "3 files has made.",
       "quorle_cut: cannot create 'p0001.txt': it is standard error\n" +
           kOneOfThree,
       {{"p0000.txt", text(wrap("a"))},
        {"p0001.txt",
         text("quorle_cut: cannot create 'p0001.txt': it is standard "
              "error\n" +
              kOneOfThree)},
        {"p0002.txt", text(wrap("Kc"))}}},
      // The extension d/out.txt puts each piece in a folder of its own.
      {"two pieces that reach one file through a folder link",
       {{"quorle_cut.ini", file("in.txt\np\nK\nd/out.txt\n<\n%>\n%")},
        {"in.txt", file(three)},
        {"p0000.d", folder()},
        {"p0001.d", folder()},
        {"p0002.d", link_to("p0000.d")}},
       {},
       started + "3 files has made.",
       "quorle_cut: cannot create 'p0002.d/out.txt': it is 'p0000.d/out.txt', "
       "a piece of this run\n" +
           kOneOfThree,
       {{"p0000.d/out.txt", text(wrap("a"))},
        {"p0001.d/out.txt", text(wrap("Kb"))}}},
      // quorle_cut < p0000.txt
      {"standard input, a file that gave the answers, named as a piece",
       {{"in.txt", file(three)}, {"p0000.txt", file("in.txt p K txt\n")}},
       input_from(dir() + "/p0000.txt"),
       "start\r\n3 files has made." + labels(),
       "quorle_cut: cannot create 'p0000.txt': it is standard input, which "
       "gave the answers\n" +
           kOneOfThree,
       {{"p0001.txt", text("Kb")}, {"p0002.txt", text("Kc")}}},
      // quorle_cut >> in.txt: the run would read back what it writes.
      {"standard output appended to the input",
       {{"quorle_cut.ini", file(ini())}, {"in.txt", file(three)}},
       appended_to(dir() + "/in.txt"),
       three + "initializing.\r\n0 files has made.",
       "quorle_cut: cannot open 'in.txt': it is standard output\n",
       {{"in.txt", text(three + "initializing.\r\n0 files has made.")}}},
      {"a Unix socket named as a piece",
       {{"quorle_cut.ini", file(ini())},
        {"in.txt", file(three)},
        {"p0001.txt", unix_socket()}},
       {},
       started + "3 files has made.",
       "quorle_cut: cannot create 'p0001.txt': it is a socket\n" + kOneOfThree,
       {{"p0000.txt", text(wrap("a"))}, {"p0002.txt", text(wrap("Kc"))}}},
      // What followed the answers went into their read: it is no input.
      {"standard input, a pipe, that gave the answers, as the input",
       {},
       piped("/dev/stdin p K txt\n" + three),
       "0 files has made." + labels(),
       "quorle_cut: cannot open '/dev/stdin': it is standard input, which "
       "gave the answers\n",
       {}},
      {"standard input, a file, that gave the answers, as the input",
       {{"in.txt", file(three)}},
       answers("/dev/stdin p K txt\n" + three),
       "0 files has made." + labels(),
       "quorle_cut: cannot open '/dev/stdin': it is standard input, which "
       "gave the answers\n",
       {}},
      // An answer cut short may name another file: no piece is made.
      {"a terminal that hangs up during the questions",
       {{"in.txt", file(three)}},
       input_fd(terminal),
       "0 files has made." + labels(),
       "quorle_cut: cannot read standard input: Input/output error\n",
       {}},
      {"settings file that cannot be opened, and no answer",
       {{"quorle_cut.ini", folder()}, {"in.txt", file(three)}},
       {},
       "0 files has made." + labels(),
       "quorle_cut: cannot open 'quorle_cut.ini': Is a directory\n"
       "quorle_cut: no input file named ('quorle_cut.ini' cannot be opened "
       "and standard input gave no answer)\n",
       {}},
      {"piece a FIFO that nobody reads, another one /dev/null",
       {{"quorle_cut.ini", file(ini())},
        {"in.txt", file(three)},
        {"p0000.txt", link_to("/dev/null")},
        {"p0001.txt", fifo()}},
       {},
       started + "3 files has made.",
       "quorle_cut: cannot create 'p0001.txt': it is a FIFO that nothing "
       "reads\n" +
           kOneOfThree,
       {{"p0002.txt", text(wrap("Kc"))}}},
      {"standard input a folder",
       {{"in.txt", file(three)}},
       input_from("/"),
       "0 files has made." + labels(),
       "quorle_cut: cannot read standard input: Is a directory\n",
       {}},
      {"standard output closed",
       {{"quorle_cut.ini", file(ini())}, {"in.txt", file(three)}},
       output(launch::sink::kClosed),
       "",
       "quorle_cut: cannot write standard output: Bad file descriptor\n",
       three_pieces},
      {"standard output closed, prompts",
       {{"in.txt", file(three)}},
       answers("in.txt p K txt", launch::sink::kClosed),
       "",
       "quorle_cut: cannot write standard output: Bad file descriptor\n",
       {{"p0000.txt", text("a")},
        {"p0001.txt", text("Kb")},
        {"p0002.txt", text("Kc")}}},
      {"standard output a pipe whose reader has gone",
       {{"quorle_cut.ini", file(ini())}, {"in.txt", file(three)}},
       output(launch::sink::kReaderGone),
       "",
       "quorle_cut: cannot write standard output: Broken pipe\n",
       three_pieces},
      {"standard output a pipe whose reader has gone, prompts",
       {{"in.txt", file(three)}},
       answers("in.txt p K txt", launch::sink::kReaderGone),
       "",
       "quorle_cut: cannot write standard output: Broken pipe\n",
       {{"p0000.txt", text("a")},
        {"p0001.txt", text("Kb")},
        {"p0002.txt", text("Kc")}}},
  };
  for (const auto& c : cases) {
    put(c.before);
    state before = snapshot();
    outcome r = run(c.how);
    expect(c.label, before, r, 1, c.out, c.err, c.made);
  }
  close(terminal);
}

// A dry run has no piece at stake: piped into a reader that goes away (head),
// it ends quietly as ls does, by the signal of the broken pipe, and changes
// no file. A run keeps going without that reader: the case above.
TEST_F(FaultTest, DryRunIntoAReaderThatHasGoneEndsQuietly) {
  std::string many;
  for (int i = 0; i < 100; ++i) many += "K\n";
  put({{"quorle_cut.ini", file(ini())}, {"in.txt", file(many)}});
  state before = snapshot();
  outcome r = run(output(launch::sink::kReaderGone), {"--dry-run"});
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGPIPE);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(snapshot(), before);
}

// With a settings file, standard input gives no answer and can be the input:
// cat novel.txt | quorle_cut.
TEST_F(FaultTest, StandardInputIsTheInputWhenItGaveNoAnswers) {
  put({{"quorle_cut.ini", file(ini("p", "/dev/stdin"))}});
  state before = snapshot();
  outcome r = run(piped("a\nKb\n"));
  expect("/dev/stdin, a pipe", before, r, 0,
         "initializing.\r\nstart\r\n2 files has made.", "",
         {{"p0000.txt", text(wrap("a"))}, {"p0001.txt", text(wrap("Kb"))}});
}

// The dry run foresees what the run meets at a socket, and changes nothing.
TEST_F(FaultTest, DryRunForeseesASocketAsFailing) {
  put({{"quorle_cut.ini", file(ini())},
       {"in.txt", file("a\nKb\nKc\n")},
       {"p0001.txt", unix_socket()}});
  state before = snapshot();
  outcome r = run({}, {"--dry-run"});
  expect("dry run, socket", before, r, 1,
         "initializing.\nstart\n'p0000.txt': 7 bytes, new\n"
         "'p0001.txt': 8 bytes, into a socket, would fail\n"
         "'p0002.txt': 8 bytes, new\n"
         "3 pieces: 2 files would be made, 1 would fail.\n",
         "quorle_cut: cannot create 'p0001.txt': it is a socket\n", {});
}

// An editor saves the settings file during a long run, as `cp quorle_cut.ini
// x.new; mv x.new quorle_cut.ini` does: the old file's number is freed, and
// a piece made next may get it. That piece is no settings file: every piece
// is made. The saves come again and again, so that one falls between pieces.
TEST_F(FaultTest, SettingsFileSavedByRenameDuringTheRun) {
  constexpr int kPieces = 30000;
  put({{"quorle_cut.ini", file(ini())}});
  write_content(dir() + "/in.txt", lots("K\n", kPieces - 1));
  pieces made = {{"quorle_cut.ini", text(ini())},
                 {"p0000.txt", text(wrap(""))}};
  for (int i = 1; i < kPieces; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%04d.txt", i);
    made[name] = text(wrap("K"));
  }
  state before = snapshot();
  pid_t editor = fork();
  if (editor == 0) {
    alarm(kAlarmSeconds);
    while (access((dir() + "/p0100.txt").c_str(), F_OK) != 0) usleep(1000);
    for (int save = 0; save < 50; ++save) {
      const std::string saved = dir() + "/x.new";
      if (!quorle_cut_test::write_file(saved, ini()) ||
          rename(saved.c_str(), (dir() + "/quorle_cut.ini").c_str()) != 0) {
        _exit(1);
      }
      usleep(2000);
    }
    _exit(0);
  }
  outcome r = run();
  int status = -1;
  EXPECT_EQ(waitpid(editor, &status, 0), editor);
  EXPECT_EQ(status, 0) << "the editor";
  expect("settings file saved by a rename", before, r, 0,
         "initializing.\r\nstart\r\n30000 files has made.", "", made);
}

// A line 1 of 100 MiB makes a message of a thousand bytes, not of 100 MiB,
// in memory that holds the value about once; the count follows.
TEST_F(FaultTest, HugeNameIsShownCutShort) {
  if (sanitized_) {
    GTEST_SKIP() << "AddressSanitizer cannot start under an address-space "
                    "limit";
  }
  put({});
  write_content(dir() + "/quorle_cut.ini",
                lots("a", 100 * kMib) + "\np\nK\ntxt\n");
  state before = snapshot();
  launch how;
  how.address_space_limit = 400000 * 1024;
  outcome r = run(how);
  expect("100 MiB line 1", before, r, 1, "initializing.\r\n0 files has made.",
         "quorle_cut: cannot open '" + std::string(1000, 'a') +
             "'... (104857600 bytes): File name too long\n",
         {});
}

// Help that does not reach standard output is a failure too, and still no
// run.
TEST_F(FaultTest, HelpThatStandardOutputDoesNotTake) {
  put({{"quorle_cut.ini", file(ini())}, {"in.txt", file("a\nKb\n")}});
  state before = snapshot();
  outcome r = run(output(launch::sink::kClosed), {"--help"});
  expect("--help, standard output closed", before, r, 1, "",
         "quorle_cut: cannot write standard output: Bad file descriptor\n", {});
}

// The names p0000.txt to p9999.txt have the longest length the system takes;
// the five-digit names that follow are one byte too long.
TEST_F(FaultTest, PieceNameTheSystemRefuses) {
  long name_max = pathconf(dir().c_str(), _PC_NAME_MAX);
  ASSERT_GT(name_max, 8);
  std::string output(static_cast<std::size_t>(name_max) - 8, 'n');
  std::string input;
  pieces made = {{output + "0000.txt", text(wrap(""))}};
  for (int i = 1; i <= 10001; ++i) {
    input += "K\n";
    if (i <= 9999) {
      char number[8];
      std::snprintf(number, sizeof number, "%04d", i);
      made[output + number + ".txt"] = text(wrap("K"));
    }
  }
  put({{"quorle_cut.ini", file(ini(output))}, {"in.txt", file(input)}});
  state before = snapshot();
  outcome r = run();
  expect("name too long", before, r, 1,
         "initializing.\r\nstart\r\n10002 files has made.",
         "quorle_cut: cannot create '" + output +
             "10000.txt': File name too long\n"
             "quorle_cut: cannot create '" +
             output +
             "10001.txt': File name too long\n"
             "quorle_cut: 2 of 10002 pieces were not written\n",
         made);
}

// Failures alike in their reason but not in what failed are counted
// apart, a line for each. On a full file system the pieces whose names are
// links to /dev/full cannot be written, and the others cannot be created,
// both for "No space left on device": ten of each are told, and then each
// gets its own count. The file system is a small tmpfs, which needs the
// right to mount one; without it the case is skipped.
TEST_F(FaultTest, CreateAndWriteFailuresOfOneReasonAreCountedApart) {
  std::string input;  // 25 pieces: an empty one, then 24 of "K"
  for (int i = 0; i < 24; ++i) input += "K\n";
  put({{"quorle_cut.ini", file(ini("full/p"))},
       {"in.txt", file(input)},
       {"full", folder()}});
  const std::string full = dir() + "/full";
  if (mount("tmpfs", full.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
            "size=64k,nr_inodes=64,mode=0755") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  struct unmount {
    std::string at;
    ~unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount_after{full};
  // p0000.txt to p0011.txt lead to /dev/full; then the file system is
  // filled up, so that p0012.txt to p0024.txt cannot be created.
  for (int i = 0; i < 12; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "full/p%04d.txt", i);
    add(name, link_to("/dev/full"));
  }
  int filler = 0;
  for (;; ++filler) {
    const std::string name = full + "/filler" + std::to_string(filler);
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      ASSERT_EQ(errno, ENOSPC) << name;
      break;
    }
    close(fd);
    ASSERT_LT(filler, 64) << "the tmpfs does not fill up";
  }
  state before = snapshot();
  outcome r = run();
  std::string err;
  for (int i = 0; i < 10; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "full/p%04d.txt", i);
    err += "quorle_cut: cannot write '" + std::string(name) +
           "': No space left on device\n";
  }
  for (int i = 12; i < 22; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "full/p%04d.txt", i);
    err += "quorle_cut: cannot create '" + std::string(name) +
           "': No space left on device\n";
  }
  err +=
      "quorle_cut: 2 more pieces could not be written: No space left on "
      "device (the last 'full/p0011.txt')\n"
      "quorle_cut: 3 more pieces could not be created: No space left on "
      "device (the last 'full/p0024.txt')\n"
      "quorle_cut: 25 of 25 pieces were not written\n";
  expect("full file system", before, r, 1,
         "initializing.\r\nstart\r\n25 files has made.", err, {});
}

// quorle_cut > p0003.txt: standard output under the name after the last
// piece is no file left from an earlier run, and the list goes on past it.
TEST_F(FaultTest, StandardOutputAfterTheLastPieceIsNotLeftOver) {
  const std::string started = "initializing.\r\nstart\r\n";
  for (bool dry : {false, true}) {
    put({{"quorle_cut.ini", file(ini())},
         {"in.txt", file("a\nKb\nKc\n")},
         {"p0004.txt", file("old")}});
    state before = snapshot();
    const std::string out =
        dry ? quorle_cut_test::listed(
                  started +
                      "'p0000.txt': 7 bytes, new\r\n'p0001.txt': 8 bytes, "
                      "new\r\n'p0002.txt': 8 bytes, new\r\n'p0004.txt': left "
                      "from an earlier run\r\n3 files would be made.",
                  "\n")
            : started + "3 files has made.";
    outcome r =
        run(output_to(dir() + "/p0003.txt"),
            dry ? std::vector<std::string>{"-n"} : std::vector<std::string>{});
    pieces made = {{"p0003.txt", text(out)}};
    if (!dry) {
      made.insert({{"p0000.txt", text(wrap("a"))},
                   {"p0001.txt", text(wrap("Kb"))},
                   {"p0002.txt", text(wrap("Kc"))}});
    }
    expect(dry ? "dry run" : "run", before, r, 0, out,
           "quorle_cut: warning: 1 file left from an earlier run, "
           "'p0004.txt'\n",
           made);
  }
}

// Another name of piece 0's file that no link shows: p0001.txt bound over
// it, as root does with mount --bind. Without the right to mount, skipped.
TEST_F(FaultTest, APieceBoundOverAnEarlierOneIsRefused) {
  put({{"quorle_cut.ini", file(ini())},
       {"in.txt", file("a\nKb\nKc\n")},
       {"p0000.txt", file("old")},
       {"p0001.txt", file("")}});
  const std::string bound = dir() + "/p0001.txt";
  if (mount((dir() + "/p0000.txt").c_str(), bound.c_str(), nullptr, MS_BIND,
            nullptr) != 0) {
    GTEST_SKIP() << "cannot bind a file here: " << std::strerror(errno);
  }
  struct unmount {
    std::string at;
    ~unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount_after{bound};
  state before = snapshot();
  outcome r = run();
  expect("a bind mount", before, r, 1,
         "initializing.\r\nstart\r\n3 files has made.",
         "quorle_cut: cannot create 'p0001.txt': it is 'p0000.txt', a piece "
         "of this run\n"
         "quorle_cut: 1 of 3 pieces was not written\n",
         {{"p0000.txt", text(wrap("a"))},
          {"p0001.txt", text(wrap("a"))},
          {"p0002.txt", text(wrap("Kc"))}});
}

// quorle_cut < p0000.txt, p0000.txt a FIFO that another program feeds:
// piece 0 would go into the run's own standard input, and be lost there,
// whether the answers came from it or from the settings file.
TEST_F(FaultTest, StandardInputAFifoNamedAsAPieceIsRefused) {
  for (bool answered : {true, false}) {
    tree made = {{"in.txt", file("a\nKb\nKc\n")}, {"p0000.txt", fifo()}};
    if (!answered) made["quorle_cut.ini"] = file(ini());
    put(made);
    state before = snapshot();
    const std::string fifo_path = dir() + "/p0000.txt";
    pid_t feeder = fork();
    if (feeder == 0) {
      alarm(kAlarmSeconds);
      const int fd = open(fifo_path.c_str(), O_WRONLY | O_CLOEXEC);
      const char answers[] = "in.txt p K txt\n";
      _exit(fd >= 0 && write(fd, answers, sizeof answers - 1) ==
                           static_cast<ssize_t>(sizeof answers - 1)
                ? 0
                : 1);
    }
    outcome r = run(input_from(fifo_path));
    int status = -1;
    EXPECT_EQ(waitpid(feeder, &status, 0), feeder);
    EXPECT_EQ(status, 0) << "the program that feeds the FIFO";
    if (answered) {
      expect("the answers from a FIFO named as a piece", before, r, 1,
             "start\r\n3 files has made." + labels(),
             "quorle_cut: cannot create 'p0000.txt': it is standard input, "
             "which gave the answers\n"
             "quorle_cut: 1 of 3 pieces was not written\n",
             {{"p0001.txt", text("Kb")}, {"p0002.txt", text("Kc")}});
    } else {
      expect(
          "a FIFO named as a piece, unread", before, r, 1,
          "initializing.\r\nstart\r\n3 files has made.",
          "quorle_cut: cannot create 'p0000.txt': it is standard input\n"
          "quorle_cut: 1 of 3 pieces was not written\n",
          {{"p0001.txt", text(wrap("Kb"))}, {"p0002.txt", text(wrap("Kc"))}});
    }
  }
}

// A piece that is a FIFO with a reader gets every byte, even from a reader
// slow to take them: once open, the writes wait for it as for any file.
TEST_F(FaultTest, PieceThatIsAFifoWithASlowReaderGetsEveryByte) {
  const std::string body = "K" + std::string(300000, 'b');
  put({{"quorle_cut.ini", file(ini())},
       {"in.txt", file("a\n" + body + "\nKc\n")},
       {"p0001.txt", fifo()}});
  state before = snapshot();
  // The reader is there before the run starts. It waits for the first
  // bytes, then a moment more, so that the pipe fills and the program's
  // writes must wait.
  int fd =
      open((dir() + "/p0001.txt").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string got = aside() + "/from_fifo";
  pid_t reader = fork();
  if (reader == 0) {
    alarm(kAlarmSeconds);
    struct pollfd ready = {fd, POLLIN, 0};
    poll(&ready, 1, -1);
    usleep(200 * 1000);
    read_all_and_exit(fd, got);
  }
  close(fd);
  outcome r = run();
  int status = -1;
  EXPECT_EQ(waitpid(reader, &status, 0), reader);
  EXPECT_EQ(status, 0) << "the reader of the FIFO";
  expect("FIFO with a slow reader", before, r, 0,
         "initializing.\r\nstart\r\n3 files has made.", "",
         {{"p0000.txt", text(wrap("a"))}, {"p0002.txt", text(wrap("Kc"))}});
  EXPECT_EQ(compare_content(got, text(wrap(body))), "");
}

// Another program changes the input during the run: the run is held while
// it writes piece 0 into a FIFO whose reader changes the input first. Each
// change is told; the pieces hold the input as it was opened, up to where a
// truncation ended it. A rewrite that keeps the size is told by its times.
TEST_F(FaultTest, InputChangedDuringTheRunIsTold) {
  std::string lines;
  for (int i = 0; i < 40000; ++i) lines += std::string(99, 'b') + "\r\n";
  const std::string input = lines + "Kc\r\n";
  const std::string half = lines.substr(0, lines.size() / 2);
  const std::string opened =
      std::to_string(input.size()) + " bytes when opened";
  const struct {
    const char* label;
    int flags;  // of the other program's open
    std::string written;
    std::string err;
    std::string out;
    std::string piece0;
    pieces made;
  } cases[] = {
      {"truncated and written again as it was, another modification time",
       O_TRUNC,
       input,
       opened + ", " + std::to_string(input.size()) + " read)\n",
       "2 files has made.",
       lines,
       {{"p0001.txt", text(wrap("Kc"))}, {"in.txt", text(input)}}},
      {"appended to",
       O_APPEND,
       "Kd\r\n",
       opened + ", " + std::to_string(input.size()) + " read)\n",
       "2 files has made.",
       lines,
       {{"p0001.txt", text(wrap("Kc"))}, {"in.txt", text(input + "Kd\r\n")}}},
      {"truncated to half",
       O_TRUNC,
       half,
       opened + ", " + std::to_string(half.size()) + " read)\n",
       "1 files has made.",
       half,
       {{"in.txt", text(half)}}},
  };
  for (const auto& c : cases) {
    put({{"quorle_cut.ini", file(ini())},
         {"in.txt", file(input)},
         {"p0000.txt", fifo()}});
    state before = snapshot();
    int fd =
        open((dir() + "/p0000.txt").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string got = aside() + "/from_fifo";
    pid_t reader = fork();
    if (reader == 0) {
      alarm(kAlarmSeconds);
      // A full pipe: the run waits in a write of piece 0, reading nothing.
      const int full = fcntl(fd, F_GETPIPE_SZ);
      for (int held = 0; ioctl(fd, FIONREAD, &held) == 0 && held < full;) {
        usleep(1000);
      }
      const std::string in = dir() + "/in.txt";
      const struct timespec long_ago[2] = {{0, UTIME_OMIT}, {1000000, 0}};
      int changed = open(in.c_str(), O_WRONLY | c.flags);
      if (changed < 0 ||
          write(changed, c.written.data(), c.written.size()) !=
              static_cast<ssize_t>(c.written.size()) ||
          futimens(changed, long_ago) != 0 || close(changed) != 0) {
        _exit(2);
      }
      read_all_and_exit(fd, got);
    }
    close(fd);
    outcome r = run();
    int status = -1;
    EXPECT_EQ(waitpid(reader, &status, 0), reader);
    EXPECT_EQ(status, 0) << c.label << ": the reader of the FIFO";
    expect(c.label, before, r, 1, "initializing.\r\nstart\r\n" + c.out,
           "quorle_cut: cannot read 'in.txt': it changed while it was read (" +
               c.err,
           c.made);
    EXPECT_EQ(
        compare_content(got, text(wrap(quorle_cut_test::joined(c.piece0)))), "")
        << c.label;
  }
}

// A file whose stated size is not the size of what it holds, and that does
// not change (0 for a /proc file, 4096 for a /sys file), is cut whole.
TEST_F(FaultTest, InputWhoseStatedSizeIsNotItsOwnIsCutWhole) {
  for (const char* name : {"/proc/version", "/sys/devices/system/cpu/online"}) {
    const std::string held = quorle_cut_test::read_file(name);
    if (held.empty()) continue;  // no /proc or /sys here
    // The whole first line is the keyword: a piece before it, and all after.
    const std::string first = held.substr(0, held.find('\n'));
    put({{"quorle_cut.ini",
          file(std::string(name) + "\np\n" + first + "\ntxt\n<\n%>\n%")}});
    state before = snapshot();
    outcome r = run();
    expect(name, before, r, 0, "initializing.\r\nstart\r\n2 files has made.",
           "",
           {{"p0000.txt", text(wrap(""))},
            {"p0001.txt", text(wrap(quorle_cut_test::joined(held)))}});
  }
}

// Sets inode flags of `path` (FS_APPEND_FL, FS_IMMUTABLE_FL), or clears
// them where `on` is false, as chattr does; false where the file system has
// none. The system reads and writes the flags as an int.
bool set_inode_flags(const std::string& path, int flags, bool on = true) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int now = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &now) == 0;
  if (done) {
    now = on ? now | flags : now & ~flags;
    done = ioctl(fd, FS_IOC_SETFLAGS, &now) == 0;
  }
  close(fd);
  return done;
}

// Clears the flags of `path` when it goes, so that the folder can be
// removed.
struct flags_cleared {
  std::string path;
  ~flags_cleared() {
    set_inode_flags(path, FS_APPEND_FL | FS_IMMUTABLE_FL, false);
  }
};

// An append-only or immutable piece file is refused by the run as Linux
// refuses it, and the dry run foresees it.
TEST_F(FaultTest, AppendOnlyOrImmutablePieceFails) {
  const std::string err =
      "quorle_cut: cannot create 'p0001.txt': Operation not permitted\n";
  const std::string not_written = "quorle_cut: 1 of 2 pieces was not written\n";
  const struct {
    std::string label;  // as chattr names the flag
    int flag;
  } flags[] = {{"+a", FS_APPEND_FL}, {"+i", FS_IMMUTABLE_FL}};
  for (const auto& f : flags) {
    put({{"quorle_cut.ini", file(ini())},
         {"in.txt", file("a\nKb\n")},
         {"p0001.txt", file("old\n")}});
    flags_cleared cleared{dir() + "/p0001.txt"};
    if (!set_inode_flags(cleared.path, f.flag)) {
      GTEST_SKIP() << "no inode flag " << f.label;
    }
    state before = snapshot();
    expect(f.label + ", dry run", before, run({}, {"--dry-run"}), 1,
           "initializing.\nstart\n'p0000.txt': 7 bytes, new\n"
           "'p0001.txt': 8 bytes, would fail\n"
           "2 pieces: 1 file would be made, 1 would fail.\n",
           err, {});
    expect(f.label, before, run(), 1,
           "initializing.\r\nstart\r\n2 files has made.", err + not_written,
           {{"p0000.txt", text(wrap("a"))}});
  }
}

// What a folder answered is kept only while it is the same folder,
// unchanged: once it no longer lets files be made, the next dry run says so.
TEST_F(FaultTest, DryRunAfterTheFoldersPermissionChanged) {
  put({{"quorle_cut.ini", file(ini("out/p"))},
       {"in.txt", file("a\nKb\n")},
       {"out", folder()}});
  flags_cleared cleared{dir() + "/out"};
  state before = snapshot();
  expect("writable", before, run({}, {"-n"}), 0,
         "initializing.\nstart\n'out/p0000.txt': 7 bytes, new\n"
         "'out/p0001.txt': 8 bytes, new\n2 files would be made.\n",
         "", {});
  // Root may write in any folder that is not immutable.
  const bool root = geteuid() == 0;
  if (root ? !set_inode_flags(cleared.path, FS_IMMUTABLE_FL)
           : chmod(cleared.path.c_str(), 0555) != 0) {
    GTEST_SKIP() << "no inode flag +i";
  }
  const std::string reason =
      root ? "Operation not permitted" : "Permission denied";
  before = snapshot();
  expect("no longer writable", before, run({}, {"-n"}), 1,
         "initializing.\nstart\n'out/p0000.txt': 7 bytes, would fail\n"
         "'out/p0001.txt': 8 bytes, would fail\n"
         "2 pieces, none would be made: 2 would fail.\n",
         "quorle_cut: cannot create 'out/p0000.txt': " + reason +
             "\nquorle_cut: cannot create 'out/p0001.txt': " + reason + "\n",
         {});
}

// ---- too little memory ----

// Under an address-space limit (ulimit -v) that the program fits in but a
// value, an answer or the text held back for a long keyword does not: the
// run tells it in one line and ends as after any failure. The limit sits
// in the middle of the range where each case runs out where it says
// (55 to 85 MiB for the keyword), so that neither the program's own size
// nor the way the C++ library grows its buffers decides the outcome.
TEST_F(FaultTest, OutOfMemoryIsToldAndKeepsThePieces) {
  if (sanitized_) {
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space "
                    "for its shadow memory, so the program cannot start "
                    "under an address-space limit";
  }
  const rlim_t limit = 72 * kMib;
  const content big = lots("h", 48 * kMib);
  const std::string keyword(24 * kMib, 'k');
  const struct {
    const char* label;
    content settings;  // none when empty
    content input;
    content answers;  // standard input; none when empty
    std::string out;
    std::string err;
    pieces made;
  } cases[] = {
      {"a header larger than memory",
       "in.txt\np\nK\ntxt\n" + big + "%>\n%",
       text("a\nKb\n"),
       {},
       "initializing.\r\n0 files has made.",
       "quorle_cut: out of memory while reading 'quorle_cut.ini'\n",
       {}},
      {"an answer larger than memory",
       {},
       text("a\nKb\n"),
       big + " p K txt\n",
       "0 files has made." + labels(1),
       "quorle_cut: out of memory while reading standard input\n",
       {}},
      // The cut holds back as much of the input as the keyword is long.
      {"a keyword that memory holds once, but not twice",
       text("in.txt\np\n" + keyword + "\ntxt\n<\n%>\n%"),
       "a\n" + lots("x", 40 * kMib) + "\n",
       {},
       "initializing.\r\nstart\r\n1 files has made.",
       "quorle_cut: out of memory while reading 'in.txt'\n",
       {{"p0000.txt", text("<\r\n")}}},
  };
  for (const auto& c : cases) {
    put({});
    if (!c.settings.empty())
      write_content(dir() + "/quorle_cut.ini", c.settings);
    write_content(dir() + "/in.txt", c.input);
    launch how;
    if (!c.answers.empty()) {
      how.in = launch::feed::kFile;
      how.input_path = aside() + "/answers";
      write_content(how.input_path, c.answers);
    }
    how.address_space_limit = limit;
    state before = snapshot();
    outcome r = run(how);
    expect(c.label, before, r, 1, c.out, c.err, c.made);
  }
}

// ---- very large values, in bounded memory ----

TEST_F(FaultTest, HeaderOfTenMib) {
  const content header = lots(std::string(98, 'h') + "\r\n", 10 * kMib / 100);
  const std::string footer = "\r\nend\r\n";
  put({{"in.txt", file("a\r\nKb\r\nKc\r\n")}});
  write_content(dir() + "/quorle_cut.ini",
                "in.txt\r\np\r\nK\r\ntxt\r\n" + header + "%" + footer + "%");
  state before = snapshot();
  outcome r = run();
  expect("10 MiB header", before, r, 0,
         "initializing.\r\nstart\r\n3 files has made.", "",
         {{"p0000.txt", header + "a" + footer},
          {"p0001.txt", header + "Kb" + footer},
          {"p0002.txt", header + "Kc" + footer}});
  expect_memory_bounded("10 MiB header", r);
}

// The keyword straddles every read block. A line that lacks only the
// keyword's last byte does not cut.
TEST_F(FaultTest, KeywordOfOneMib) {
  std::string keyword = "<";
  while (keyword.size() < kMib) keyword += "chapter one, part two; ";
  const std::string almost = keyword.substr(0, keyword.size() - 1) + "!";
  const content xs = lots("x", 300000), ys = lots("y", 300000);
  put({{"quorle_cut.ini", file("in.txt\np\n" + keyword + "\ntxt\n")}});
  write_content(dir() + "/in.txt", "first\n" + xs + keyword + ys + "\n" +
                                       almost + "\n" + keyword + "\nlast\n");
  state before = snapshot();
  outcome r = run();
  expect("1 MiB keyword", before, r, 0,
         "initializing.\r\nstart\r\n3 files has made.", "",
         {{"p0000.txt", "first" + xs},
          {"p0001.txt", keyword + ys + almost},
          {"p0002.txt", text(keyword + "last")}});
  expect_memory_bounded("1 MiB keyword", r);
}

TEST_F(FaultTest, LineOfHalfAGibibyte) {
  const content xs = lots("x", 256 * kMib), ys = lots("y", 256 * kMib);
  put({{"quorle_cut.ini", file(ini())}});
  write_content(dir() + "/in.txt", "head\n" + xs + "K" + ys + "\ntail\n");
  state before = snapshot();
  outcome r = run();
  expect("512 MiB line", before, r, 0,
         "initializing.\r\nstart\r\n2 files has made.", "",
         {{"p0000.txt", "<\r\nhead" + xs + ">\r\n"},
          {"p0001.txt", "<\r\nK" + ys + "tail>\r\n"}});
  expect_memory_bounded("512 MiB line", r);
}

// ---- a dry run against the run ----

// A folder for a dry run and then a run: the settings, the input, and what
// the names of the pieces, and of the next few names, lead to.
using quorle_cut_test::read_file;
using quorle_cut_test::write_file;

struct random_folder {
  std::string prefix;  // "p" or "out/p"
  std::vector<std::pair<std::string, quorle_cut_test::node>>
      made;  // in this order
  std::vector<std::pair<std::string, mode_t>> modes;
  int pieces = 0;
  std::string name(int number) const {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", number);
    return prefix + digits + ".txt";
  }
};

random_folder make_random(std::mt19937* rng) {
  auto pick = [rng](int n) { return static_cast<int>((*rng)() % n); };
  random_folder f;
  f.pieces = 1 + pick(6);
  std::string input = "a\n";
  for (int i = 1; i < f.pieces; ++i) {
    input += "K" + std::string(pick(20), 'b') + "\n";
  }
  const int out_folder = pick(8);  // 0 missing, 1 read-only, 2-3 writable
  f.prefix = out_folder < 4 ? "out/p" : "p";
  const std::string up = out_folder < 4 ? "../" : "";
  const std::size_t in_out = out_folder < 4 ? 4 : 0;  // "out/"
  f.made = {{"quorle_cut.ini", file("in.txt\n" + f.prefix + "\nK\ntxt\n")},
            {"in.txt", file(input)}};
  if (out_folder > 0 && out_folder < 4) f.made.push_back({"out", folder()});
  if (out_folder == 1) f.modes.push_back({"out", 0555});
  std::vector<std::string> files = {"in.txt", "quorle_cut.ini"};
  for (int k = 0; k < f.pieces + 4 && out_folder != 0; ++k) {
    const std::string name = f.name(k);
    const std::string other = f.name(pick(f.pieces + 4)).substr(in_out);
    switch (pick(14)) {
      case 0:
      case 1:
      case 2:
        break;  // nothing: a new piece, or a gap in what is left
      case 3:
        f.modes.push_back({name, 0444});
        [[fallthrough]];
      case 4:
        f.made.push_back({name, file(std::string(pick(30), 'x'))});
        files.push_back(name);
        break;
      case 5:
      case 6:
        f.made.push_back({name, link_to(other)});
        break;
      case 7:
        f.made.push_back(
            {name, link_to(up + (pick(2) ? "in.txt" : "quorle_cut.ini"))});
        break;
      case 8:
        f.made.push_back({name, hard_link_to(files[pick(files.size())])});
        break;
      case 9:
        f.made.push_back({name, link_to(pick(2) ? "gone.txt" : "gone/x.txt")});
        break;
      case 10:
        f.made.push_back({name, fifo()});
        break;
      case 11:
        f.made.push_back({name, folder()});
        break;
      case 12:
        f.made.push_back({name, link_to("/dev/null")});
        break;
      default: {  // a link to a link
        const std::string via = f.prefix + "via" + std::to_string(k) + ".lnk";
        f.made.push_back({via, link_to(other)});
        f.made.push_back({name, link_to(via.substr(in_out))});
        break;
      }
    }
  }
  return f;
}

// One line of a dry run: the name it begins with, and what follows.
bool split_line(const std::string& line, std::string* name, std::string* rest) {
  const std::size_t end = line.find("': ");
  if (line.empty() || line[0] != '\'' || end == std::string::npos) return false;
  *name = line.substr(1, end - 1);
  *rest = line.substr(end + 3);
  return true;
}

std::vector<std::string> lines_of(const std::string& text,
                                  const std::string& end) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t next; (next = text.find(end, at)) != std::string::npos;
       at = next + end.size()) {
    lines.push_back(text.substr(at, next - at));
  }
  lines.push_back(text.substr(at));
  return lines;
}

// Many random folders: the dry run changes nothing, and each of its lines,
// its standard error and its exit status agree with what the run then does
// in a copy of the folder. Only a FIFO's reader it cannot foresee. As root,
// both run as an unprivileged user, for whom permissions count.
TEST_F(FaultTest, DryRunForeseesTheRun) {
  const std::string binary = std::getenv("QUORLE_CUT_BINARY");
  const bool as_nobody =
      geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0;
  const std::string runner = aside() + "/as_nobody";
  ASSERT_TRUE(write_file(runner,
                         "#!/bin/sh\nexec /usr/bin/setpriv --reuid=65534 "
                         "--regid=65534 --clear-groups \"$@\"\n"));
  ASSERT_EQ(chmod(runner.c_str(), 0755), 0);
  ASSERT_EQ(chmod(aside().c_str(), 0755), 0);
  const std::string dry = aside() + "/dry", copy = aside() + "/copy";
  // Both folders made alike from the recipe; each made writable again
  // first, so that it can be emptied.
  const auto make = [&](const random_folder& f, const std::string& root) {
    quorle_cut_test::walk(root,
                          [&](const std::string& path, const struct stat& st) {
                            if (S_ISDIR(st.st_mode))
                              chmod((root + "/" + path).c_str(), 0777);
                          });
    if (access(root.c_str(), F_OK) == 0) {
      ASSERT_TRUE(quorle_cut_test::remove_below(root)) << root;
      ASSERT_EQ(rmdir(root.c_str()), 0) << root;
    }
    ASSERT_EQ(mkdir(root.c_str(), 0777), 0);
    for (const auto& m : f.made) {
      quorle_cut_test::make_entry(root, m.first, m.second);
      if (m.second.kind == quorle_cut_test::node::kFile) {
        ASSERT_EQ(chmod((root + "/" + m.first).c_str(), 0666), 0);
      }
    }
    if (as_nobody) {
      quorle_cut_test::walk(root,
                            [&](const std::string& path, const struct stat&) {
                              lchown((root + "/" + path).c_str(), 65534, 65534);
                            });
      ASSERT_EQ(lchown(root.c_str(), 65534, 65534), 0);
    }
    for (const auto& m : f.modes)
      chmod((root + "/" + m.first).c_str(), m.second);
  };
  const unsigned kSeed = 20261225;
  for (unsigned i = 0; i < 250 && !HasFailure(); ++i) {
    std::mt19937 rng(kSeed + i);
    const random_folder f = make_random(&rng);
    make(f, dry);
    make(f, copy);
    ASSERT_FALSE(HasFatalFailure());
    const state before = quorle_cut_test::describe(dry);
    const state copied = quorle_cut_test::describe(copy);
    std::string shown = "seed " + std::to_string(kSeed + i) + ", folder:";
    for (const auto& e : before) shown += "\n  " + e.first + ": " + e.second;
    SCOPED_TRACE(shown);
    launch how;
    how.program = binary;
    how.runner = as_nobody ? runner : "";
    how.folder = dry;
    how.args = {"-n"};
    how.alarm_seconds = 20;
    const outcome d = run_program(how);
    ASSERT_TRUE(d.exited);
    EXPECT_EQ(quorle_cut_test::describe(dry), before)
        << "the dry run changed it";
    how.folder = copy;
    how.args = {};
    const outcome r = run_program(how);
    ASSERT_TRUE(r.exited);
    SCOPED_TRACE("dry run:\n" + d.out + "\n" + d.err + "run:\n" + r.out + "\n" +
                 r.err);

    // Standard error alike, but where a FIFO has no reader, and but for the
    // run's count of the pieces not written, which ends it.
    std::string run_err, not_written;
    std::vector<std::string> no_reader;
    const auto ends_with = [](const std::string& text, const std::string& end) {
      return text.size() >= end.size() &&
             text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    for (const std::string& line : lines_of(r.err, "\n")) {
      const std::string fifo_end = "': it is a FIFO that nothing reads";
      if (line.size() > fifo_end.size() && ends_with(line, fifo_end)) {
        no_reader.push_back(line.substr(0, line.size() - fifo_end.size() + 1));
      } else if (ends_with(line, " not written") && not_written.empty()) {
        not_written = line;
      } else if (!line.empty()) {
        run_err += line + "\n";
      }
    }
    EXPECT_EQ(d.err, run_err);
    EXPECT_EQ(r.status, no_reader.empty() ? d.status : 1);
    EXPECT_TRUE(not_written.empty() || ends_with(r.err, not_written + "\n"))
        << "the count of the pieces not written comes last";

    // Every line of the list is ended, the last too.
    ASSERT_EQ(d.out.back(), '\n');
    std::vector<std::string> lines = lines_of(d.out, "\n");
    lines.pop_back();
    ASSERT_GE(lines.size(), 3u);
    ASSERT_EQ(lines[0], "initializing.");
    const std::string count = lines.back().substr(0, lines.back().find(' '));
    EXPECT_EQ(r.out, "initializing.\r\nstart\r\n" + count + " files has made.");
    const int made = std::atoi(count.c_str());
    EXPECT_EQ(made, f.pieces);
    int failing = 0;  // the pieces listed as would fail
    std::map<std::string, std::string> bytes;  // of each piece written
    std::size_t at = 2;
    for (int k = 0; k < made && at + 1 < lines.size(); ++k, ++at) {
      std::string name, rest;
      ASSERT_TRUE(split_line(lines[at], &name, &rest)) << lines[at];
      ASSERT_EQ(name, f.name(k));
      const std::string size = rest.substr(0, rest.find(' '));
      struct stat was;
      const bool existed = stat((dry + "/" + name).c_str(), &was) == 0;
      const bool fifo_failed =
          std::count(no_reader.begin(), no_reader.end(),
                     "quorle_cut: cannot create '" + name + "'") != 0;
      const auto ends = [&rest](const std::string& end) {
        return rest.size() >= end.size() &&
               rest.compare(rest.size() - end.size(), end.size(), end) == 0;
      };
      if (ends(", would fail")) {
        ++failing;
        EXPECT_NE(d.err.find("cannot create '" + name + "': "),
                  std::string::npos)
            << name;
      } else if (ends(", into a FIFO")) {
        EXPECT_TRUE(existed && S_ISFIFO(was.st_mode)) << name;
        EXPECT_TRUE(fifo_failed) << name;
      } else if (ends(", into a device")) {
        EXPECT_TRUE(existed && S_ISCHR(was.st_mode)) << name;
      } else {
        EXPECT_TRUE(ends(", new")
                        ? !existed
                        : existed &&
                              ends(", replaces a file of " +
                                   std::to_string(was.st_size) + " bytes"))
            << lines[at];
        bytes[name] = read_file(copy + "/" + name);
        EXPECT_EQ(std::to_string(bytes[name].size()), size) << name;
      }
    }
    // The last line counts the pieces that would fail, the run's count
    // those that failed, a FIFO without a reader included.
    EXPECT_TRUE(failing == 0
                    ? ends_with(lines.back(), " would be made.") &&
                          lines.back().find("fail") == std::string::npos
                    : ends_with(lines.back(),
                                " " + std::to_string(failing) + " would fail."))
        << lines.back();
    const std::size_t failed = failing + no_reader.size();
    const std::string counted =
        "quorle_cut: " + std::to_string(failed) + " of " + count + " piece";
    EXPECT_EQ(not_written.substr(0, counted.size()),
              failed == 0 ? "" : counted);
    const state after = quorle_cut_test::describe(copy);
    const auto kept = [&dry](const std::string& name) {
      struct stat st, in, ini;
      return stat((dry + "/" + name).c_str(), &st) == 0 &&
             stat((dry + "/in.txt").c_str(), &in) == 0 &&
             stat((dry + "/quorle_cut.ini").c_str(), &ini) == 0 &&
             (st.st_ino == in.st_ino || st.st_ino == ini.st_ino);
    };
    int next = made;
    for (; at + 1 < lines.size(); ++at, ++next) {
      std::string name, rest;
      ASSERT_TRUE(split_line(lines[at], &name, &rest)) << lines[at];
      while (name != f.name(next) && kept(f.name(next))) ++next;
      ASSERT_EQ(name, f.name(next));
      if (rest == "left from an earlier run") {
        ASSERT_EQ(before.count(name), 1u) << name;
        EXPECT_EQ(after.count(name) ? after.at(name) : "gone", copied.at(name))
            << name;
        // It leads to a file that holds no piece, or to nothing.
        struct stat to;
        if (stat((dry + "/" + name).c_str(), &to) == 0) {
          ASSERT_TRUE(S_ISREG(to.st_mode)) << name << " is not left";
          EXPECT_EQ(read_file(copy + "/" + name), read_file(dry + "/" + name))
              << name;
        }
      } else {
        const std::string through = "written through '";
        ASSERT_EQ(rest.compare(0, through.size(), through), 0) << rest;
        const std::string by =
            rest.substr(through.size(), rest.size() - through.size() - 1);
        ASSERT_EQ(bytes.count(by), 1u) << by;
        EXPECT_EQ(read_file(copy + "/" + name), bytes[by]) << name;
      }
    }
    // The list ends at no name, at what is neither a file nor a link to
    // nothing, or at a name that leads where the one before it did, in the
    // same way.
    const auto facts_of = [&copy](int number, const random_folder& f) {
      const std::string path = copy + "/" + f.name(number);
      struct stat st = {}, target = {};
      if (lstat(path.c_str(), &st) != 0) return std::string("none");
      if (S_ISLNK(st.st_mode)) {
        char text[4096];
        const ssize_t n = readlink(path.c_str(), text, sizeof text);
        const std::string to = "link to " + std::string(text, n > 0 ? n : 0);
        if (stat(path.c_str(), &target) != 0) return to;
        return S_ISREG(target.st_mode)
                   ? to + ", file " + std::to_string(target.st_ino)
                   : std::string("none");
      }
      return S_ISREG(st.st_mode) ? "file " + std::to_string(st.st_ino)
                                 : std::string("none");
    };
    for (;; ++next) {
      const std::string beyond = facts_of(next, f);
      if (beyond == "none" ||
          (next > made && beyond == facts_of(next - 1, f))) {
        break;
      }
      ASSERT_TRUE(kept(f.name(next)))
          << f.name(next) << " is left, and not told: " << beyond;
    }
  }
  quorle_cut_test::walk(aside(),
                        [&](const std::string& path, const struct stat& st) {
                          if (S_ISDIR(st.st_mode))
                            chmod((aside() + "/" + path).c_str(), 0777);
                        });
}

// A folder that stops letting files be made during a dry run: the dry run
// is held in the write of a line into a full pipe while the folder changes.
// Each piece looked up before says "new", each after "would fail", as the
// run would meet them then.
TEST_F(FaultTest, DryRunTellsAFolderThatChangesDuringIt) {
  constexpr int kPieces = 5000;
  std::string input;
  for (int i = 1; i < kPieces; ++i) input += "K\n";
  put({{"quorle_cut.ini", file(ini("out/p"))},
       {"in.txt", file(input)},
       {"out", folder()}});
  flags_cleared cleared{dir() + "/out"};
  const bool root = geteuid() == 0;
  int lines[2];
  ASSERT_EQ(pipe(lines), 0);
  pid_t dry = fork();
  if (dry == 0) {
    const std::string binary = std::getenv("QUORLE_CUT_BINARY");
    if (chdir(dir().c_str()) != 0 || dup2(lines[1], 1) < 0) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(lines[0]);
    alarm(kAlarmSeconds);
    execl(binary.c_str(), binary.c_str(), "-n", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(lines[1]);
  // The dry run sleeps in a write to its standard output: the pipe is full.
  const std::string proc = "/proc/" + std::to_string(dry);
  const std::string writing = std::to_string(SYS_write) + " 0x1 ";
  while (quorle_cut_test::read_file(proc + "/syscall").rfind(writing, 0) != 0 ||
         quorle_cut_test::read_file(proc + "/stat").find(") S ") ==
             std::string::npos) {
    if (quorle_cut_test::read_file(proc + "/syscall").empty()) break;
    usleep(1000);
  }
  const bool changed = root ? set_inode_flags(cleared.path, FS_IMMUTABLE_FL)
                            : chmod(cleared.path.c_str(), 0555) == 0;
  std::string out;
  char buffer[65536];
  for (ssize_t n; (n = read(lines[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  close(lines[0]);
  int status = -1;
  ASSERT_EQ(waitpid(dry, &status, 0), dry);
  if (!changed) GTEST_SKIP() << "no inode flag +i";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  int told_new = 0, would_fail = 0;
  const auto ends = [](const std::string& line, const std::string& end) {
    return line.size() > end.size() &&
           line.compare(line.size() - end.size(), end.size(), end) == 0;
  };
  for (const std::string& line : lines_of(out, "\n")) {
    if (line.empty() || line[0] != '\'') continue;  // not a piece's line
    const bool made = ends(line, " bytes, new");
    EXPECT_TRUE(made || ends(line, " bytes, would fail")) << line;
    EXPECT_FALSE(made && would_fail > 0) << "new after would fail: " << line;
    told_new += made;
    would_fail += !made;
  }
  EXPECT_GT(told_new, 0);
  EXPECT_GT(would_fail, 0);
  EXPECT_EQ(told_new + would_fail, kPieces);
  // The last line counts both, and calls no failing piece made.
  const std::string last = "5000 pieces: " + std::to_string(told_new) +
                           (told_new == 1 ? " file" : " files") +
                           " would be made, " + std::to_string(would_fail) +
                           " would fail.\n";
  EXPECT_TRUE(ends(out, last)) << last;
}

}  // namespace
