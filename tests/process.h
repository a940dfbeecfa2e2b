// What the tests that run the built program share (POSIX only): a
// temporary folder that removes itself, files read and written whole, the
// entries of a folder walked and described, run_program(), which starts
// the program as a plain shell would and gives back what it did, and
// program_test, the fixture that the suites of such tests derive from.
#ifndef QUORLE_CUT_TESTS_PROCESS_H_
#define QUORLE_CUT_TESTS_PROCESS_H_

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorle_cut_test {

// The bytes of a file; empty when it cannot be opened.
inline std::string read_file(const std::string& path) {
  std::string bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  char buffer[65536];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) {
    bytes.append(buffer, n);
  }
  std::fclose(f);
  return bytes;
}

// Creates or empties `path` and writes `bytes`; false on any failure.
inline bool write_file(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

// Removes everything below `folder`, without following a symbolic link and
// without a shell; the folder itself stays. False when something is left.
inline bool remove_below(const std::string& folder) {
  auto remove_entry = [](const char* path, const struct stat*, int,
                         struct FTW* at) {
    return at->level == 0 || std::remove(path) == 0 ? 0 : -1;
  };
  return nftw(folder.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

// A new, empty folder under $TMPDIR (or /tmp), removed with all it holds
// when the object goes, however the test ended. path() is empty when the
// folder could not be made.
class scoped_folder {
 public:
  scoped_folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
        "/quorle_cut_test.XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~scoped_folder() {
    if (!path_.empty() && remove_below(path_)) rmdir(path_.c_str());
  }
  scoped_folder(const scoped_folder&) = delete;
  scoped_folder& operator=(const scoped_folder&) = delete;

  const std::string& path() const { return path_; }
  // Removes what the folder holds. False when something is left.
  bool clear() const { return remove_below(path_); }

 private:
  std::string path_;
};

// Calls visit(path, st) for every entry below `root`, a folder before what
// it holds; `path` is relative to `root` ("sub/p0000.txt") and `st` comes
// from lstat, so that a symbolic link is seen as a link.
using visitor =
    std::function<void(const std::string& path, const struct stat& st)>;
inline void walk(const std::string& root, const visitor& visit,
                 const std::string& rel = "") {
  DIR* d = opendir((root + "/" + rel).c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = rel.empty() ? name : rel + "/" + name;
    struct stat st;
    if (lstat((root + "/" + path).c_str(), &st) != 0) continue;
    visit(path, st);
    if (S_ISDIR(st.st_mode)) walk(root, visit, path);
  }
  closedir(d);
}

// Every entry below `root` described, so that two descriptions differ when
// an entry was made, removed, changed or written again: a folder, a link
// and its target, a FIFO, or a file with its size, modification time and
// (up to 64 KiB) its bytes.
using folder_state = std::map<std::string, std::string>;
inline folder_state describe(const std::string& root) {
  folder_state out;
  walk(root, [&](const std::string& path, const struct stat& st) {
    std::string full = root + "/" + path;
    if (S_ISDIR(st.st_mode)) {
      out[path] = "folder";
    } else if (S_ISLNK(st.st_mode)) {
      char target[4096];
      ssize_t n = readlink(full.c_str(), target, sizeof target);
      out[path] = "link to " + std::string(target, n > 0 ? n : 0);
    } else if (S_ISFIFO(st.st_mode)) {
      out[path] = "fifo";  // opening it to look would wait for a writer
    } else if (S_ISSOCK(st.st_mode)) {
      out[path] = "socket";
    } else {
      std::string d = "file of " + std::to_string(st.st_size) +
                      " bytes, changed " + std::to_string(st.st_mtim.tv_sec) +
                      "." + std::to_string(st.st_mtim.tv_nsec);
      if (st.st_size <= 65536) d += ": '" + read_file(full) + "'";
      out[path] = d;
    }
  });
  return out;
}

// How to start the program.
struct launch {
  std::string program;
  std::string runner;  // when set, runs `program` (wine-run.sh for Wine)
  std::vector<std::string> args;
  std::string folder;  // the working directory
  // Standard input: /dev/null, a file holding `input` (or the existing
  // `input_path`, a folder for one), a pipe that gets `input` and is then
  // closed, or `input_fd`, a descriptor the caller opened (a terminal).
  enum class feed { kNull, kFile, kPipe, kDescriptor } in = feed::kNull;
  std::string input;
  std::string input_path;
  int input_fd = -1;
  // Standard output: a file, closed, or a pipe whose reader has gone. The
  // file is one of run_program's own, or `output_path`, created or emptied
  // as a shell's > does (quorle_cut > p0000.txt); standard error likewise
  // goes to `error_path` when it is set.
  enum class sink { kFile, kClosed, kReaderGone } out = sink::kFile;
  std::string output_path;
  std::string error_path;
  bool append_output = false;  // `output_path` opened as >> opens it
  // NAME=value settings added to the program's environment.
  std::vector<std::string> environment;
  // Limits as ulimit -f and ulimit -v set them, in bytes.
  rlim_t file_size_limit = RLIM_INFINITY;
  rlim_t address_space_limit = RLIM_INFINITY;
  // A run that takes longer hangs: SIGALRM ends it.
  unsigned alarm_seconds = 300;
};

// What the program did.
struct outcome {
  bool exited = false;
  int status = -1;  // the exit status, when exited
  int signal = 0;   // the signal that ended it, otherwise
  std::string out;  // standard output, when it was a file
  std::string err;
  long max_rss_kib = 0;  // peak resident memory
};

namespace internal {

inline void set_limit(int resource, rlim_t bytes) {
  if (bytes == RLIM_INFINITY) return;
  struct rlimit limit = {bytes, bytes};
  if (setrlimit(resource, &limit) != 0) _exit(125);
}

// In the child, after the fork: the process as a plain shell starts it,
// with every signal at its default action and none blocked (an ignored
// signal would stay ignored across the exec), then the limits.
[[noreturn]] inline void start_child(const launch& how, int in, int out,
                                     int err) {
  if (chdir(how.folder.c_str()) != 0) _exit(126);
  if (dup2(in, 0) < 0 || dup2(err, 2) < 0) _exit(126);
  if (out >= 0 ? dup2(out, 1) < 0 : close(1) != 0) _exit(126);
  for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const std::string& setting : how.environment) {
    if (putenv(const_cast<char*>(setting.c_str())) != 0) _exit(125);
  }
  set_limit(RLIMIT_FSIZE, how.file_size_limit);
  set_limit(RLIMIT_AS, how.address_space_limit);
  alarm(how.alarm_seconds);
  std::vector<char*> argv;
  if (!how.runner.empty())
    argv.push_back(const_cast<char*>(how.runner.c_str()));
  argv.push_back(const_cast<char*>(how.program.c_str()));
  for (const std::string& arg : how.args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

}  // namespace internal

// Runs the program as `how` says and waits for it. Its standard streams go
// to files of a folder of their own, which is gone on return. A setup that
// fails gives an outcome with exited false and signal 0.
inline outcome run_program(const launch& how) {
  outcome r;
  scoped_folder streams;
  if (streams.path().empty()) return r;
  std::string in_path = "/dev/null";
  if (how.in == launch::feed::kFile) {
    in_path = how.input_path;
    if (in_path.empty()) {
      in_path = streams.path() + "/stdin";
      if (!write_file(in_path, how.input)) return r;
    }
  }
  const std::string out_path =
      how.output_path.empty() ? streams.path() + "/stdout" : how.output_path;
  const std::string err_path =
      how.error_path.empty() ? streams.path() + "/stderr" : how.error_path;
  int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1};
  int in = -1, out = -1;
  if (how.in == launch::feed::kPipe) {
    if (pipe2(in_pipe, O_CLOEXEC) != 0) return r;
    in = in_pipe[0];
  } else if (how.in == launch::feed::kDescriptor) {
    in = fcntl(how.input_fd, F_DUPFD_CLOEXEC, 0);
  } else {
    in = open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (how.out == launch::sink::kFile) {
    out = open(out_path.c_str(),
               O_WRONLY | O_CREAT | O_CLOEXEC |
                   (how.append_output ? O_APPEND : O_TRUNC),
               0666);
  } else if (how.out == launch::sink::kReaderGone) {
    if (pipe2(out_pipe, O_CLOEXEC) != 0) return r;
    close(out_pipe[0]);  // nobody will ever read it
    out = out_pipe[1];
  }
  int err =
      open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
#ifdef __GLIBC__
  // Gives back the memory this process no longer uses: the child's peak
  // memory counts what it shares with this process until the exec.
  malloc_trim(0);
#endif
  pid_t pid = in >= 0 && err >= 0 ? fork() : -1;
  if (pid == 0) internal::start_child(how, in, out, err);
  for (int fd : {in, out, err}) {
    if (fd >= 0) close(fd);
  }
  if (in_pipe[1] >= 0) {
    if (pid > 0) {
      // A program that does not read it all must not kill this process.
      struct sigaction ignore = {}, old;
      ignore.sa_handler = SIG_IGN;
      sigaction(SIGPIPE, &ignore, &old);
      for (std::string_view rest = how.input; !rest.empty();) {
        ssize_t n = write(in_pipe[1], rest.data(), rest.size());
        if (n <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(n));
      }
      sigaction(SIGPIPE, &old, nullptr);
    }
    close(in_pipe[1]);
  }
  if (pid < 0) return r;
  int status = 0;
  struct rusage usage;
  pid_t waited;
  do {
    waited = wait4(pid, &status, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid) return r;
  r.exited = WIFEXITED(status);
  r.status = r.exited ? WEXITSTATUS(status) : -1;
  r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  r.max_rss_kib = usage.ru_maxrss;
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  return r;
}

// An entry that program_test::put() makes: a file with its bytes, a folder,
// a symbolic link, another name of a file, a FIFO, or a Unix socket.
struct node {
  enum kind_t { kFile, kFolder, kLink, kHardLink, kFifo, kSocket } kind = kFile;
  std::string data;  // a file's bytes, or a link's target
};
inline node file(const std::string& bytes) { return {node::kFile, bytes}; }
inline node folder() { return {node::kFolder, ""}; }
inline node fifo() { return {node::kFifo, ""}; }
inline node unix_socket() { return {node::kSocket, ""}; }
inline node link_to(const std::string& target) { return {node::kLink, target}; }
// Another name of a file put before it (in name order).
inline node hard_link_to(const std::string& target) {
  return {node::kHardLink, target};
}
// name -> entry, made in name order
using entries = std::map<std::string, node>;

// Makes the entry `name` below `root`; a hard link names its file from `root`.
inline void make_entry(const std::string& root, const std::string& name,
                       const node& entry) {
  const std::string path = root + "/" + name;
  switch (entry.kind) {
    case node::kFolder:
      ASSERT_EQ(mkdir(path.c_str(), 0777), 0) << path;
      break;
    case node::kLink:
      ASSERT_EQ(symlink(entry.data.c_str(), path.c_str()), 0) << path;
      break;
    case node::kHardLink:
      ASSERT_EQ(link((root + "/" + entry.data).c_str(), path.c_str()), 0)
          << path;
      break;
    case node::kFifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0666), 0) << path;
      break;
    case node::kFile:
      ASSERT_TRUE(write_file(path, entry.data)) << path;
      break;
    case node::kSocket: {
      // Bound, then closed: the name stays, as a server that died leaves
      // it.
      struct sockaddr_un at = {};
      at.sun_family = AF_UNIX;
      ASSERT_LT(path.size(), sizeof at.sun_path) << path;
      path.copy(at.sun_path, path.size());
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(bind(fd, reinterpret_cast<struct sockaddr*>(&at), sizeof at), 0)
          << path;
      close(fd);
      break;
    }
  }
}

// The fixture of the suites that run the built program: it finds the
// program ($QUORLE_CUT_BINARY, run through $QUORLE_CUT_RUNNER when that is
// set), makes a temporary folder that holds the working directory of the
// runs (dir()) and room for files aside (aside()), puts entries into the
// working directory and runs the program there.
class program_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty()) << "no temporary folder";
    const char* binary = std::getenv("QUORLE_CUT_BINARY");
    ASSERT_NE(binary, nullptr) << "QUORLE_CUT_BINARY is not set";
    binary_ = binary;
    if (const char* runner = std::getenv("QUORLE_CUT_RUNNER")) runner_ = runner;
    dir_ = root_.path() + "/run";
    ASSERT_EQ(mkdir(dir_.c_str(), 0777), 0) << dir_;
  }

  // The working directory of the runs.
  const std::string& dir() const { return dir_; }
  // A folder beside it, for files that no run sees.
  const std::string& aside() const { return root_.path(); }
  // Whether the program runs through a runner (the Windows build, under
  // Wine).
  bool has_runner() const { return !runner_.empty(); }

  // Empties the working directory and puts `files` in it.
  void put(const entries& files) {
    ASSERT_TRUE(remove_below(dir_));
    for (const auto& f : files) add(f.first, f.second);
  }

  // Makes the entry `name` in the working directory.
  void add(const std::string& name, const node& entry) {
    make_entry(dir_, name, entry);
  }

  // Every entry of the working directory, described.
  folder_state snapshot() const { return describe(dir_); }

  // Runs the program as `how` says, in the working directory.
  outcome run_here(launch how) const {
    how.program = binary_;
    how.runner = runner_;
    how.folder = dir_;
    return run_program(how);
  }

 private:
  scoped_folder root_;
  std::string binary_;
  std::string runner_;
  std::string dir_;
};

}  // namespace quorle_cut_test

#endif  // QUORLE_CUT_TESTS_PROCESS_H_
