// The command line: no argument cuts, --dry-run tells what a cut would make,
// --settings names the settings file, --help and --version print (either
// wins wherever it stands before "--"); anything else is a usage error.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "split/split.h"
#include "textio/platform.h"
#include "textio/textio.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kRunFailed = 1;
constexpr int kUsageError = 2;

// Printed through the C library in text mode, so '\n' is the platform's line
// end; a run's own output is CR LF everywhere. kSeeManual ends it.
const char kUsage[] = R"(Usage: quorle_cut [-n] [-f FILE] | --help | --version
Cuts one text file into numbered piece files: a new piece begins at every
line that holds the keyword, and each piece gets the same header and footer.

Run without arguments, it reads quorle_cut.ini in the current folder: the
input file, the piece prefix, the keyword and the extension one line each,
then the header and the footer, each ending at a '%'. Without that file it
asks four questions for the first four. It prints "initializing." when it
read the settings file, "start" when it opened the input, and at the end
"N files has made."; the pieces are PREFIX0000.EXT, PREFIX0001.EXT, ...

Options:
  -n, --dry-run   list the pieces a run would make, with their sizes and the
                  files they would replace; create, empty or write no file
  -f, --settings=FILE  read FILE in place of quorle_cut.ini; never ask instead
  -h, --help, /?  print this text and exit
  --version       print the version and exit
  --              end the options

Warnings on standard error (a keyword that no line holds, settings that end
early, a header without its closing '%', files left from an earlier run, a
Ctrl-Z before the end of the input) leave the exit status as it is.

Exit status: 0 success, 1 a failure during a run (told on standard error),
2 a usage error. )";
// Windows has no man; the zip carries the manual page as text.
#ifdef _WIN32
const char kSeeManual[] =
    "See quorle_cut.txt (beside quorle_cut.exe) for the rest.\n";
#else
const char kSeeManual[] = "See 'man quorle_cut' for the rest.\n";
#endif

// On a Windows console, as the characters that the names stand for.
void print_error(const std::string& message) {
  const std::string line = "quorle_cut: " + message + "\n";
  quorle_cut::byte_sink* console = quorle_cut::native_platform().console_output(
      quorle_cut::standard_stream::kError);
  quorle_cut::os_error ignored;
  if (console == nullptr ||
      !console->write(line.data(), line.size(), &ignored)) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
}

int print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    print_error(
        quorle_cut::failure("write", "standard output", std::strerror(errno)));
    return kRunFailed;
  }
  return kSuccess;
}

// Neither a reader of standard output that has gone nor a file size limit
// (ulimit -f) kills a run: the write fails with EPIPE or EFBIG and is told.
void survive_signals() {
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

// A dry run has no piece at stake: a reader of its list that goes away
// ends it quietly, as it ends ls.
int cut(quorle_cut::run_mode mode,
        const std::optional<std::string>& settings_file) {
  if (mode == quorle_cut::run_mode::kCut) survive_signals();
  bool failed = false;
  quorle_cut::run(
      quorle_cut::native_platform(),
      {[&failed](const std::string& message) {
         failed = true;
         print_error(message);
       },
       [](const std::string& message) { print_error("warning: " + message); }},
      quorle_cut::kFileBlock, mode, settings_file);
  return failed ? kRunFailed : kSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args =
      quorle_cut::native_platform().arguments(argc, argv);
  argc = static_cast<int>(args.size());
  auto mode = quorle_cut::run_mode::kCut;
  std::optional<std::string> settings_file;
  std::string usage_error;  // the first one
  for (int i = 1; i < argc; ++i) {
    const std::string arg = args[i];
    const bool file_follows = arg == "-f" || arg == "--settings";
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      return print(std::string(kUsage) + kSeeManual);
    } else if (arg == "--version") {
      return print("quorle_cut " QUORLE_CUT_VERSION "\n");
    } else if (arg == "--dry-run" || arg == "-n") {
      mode = quorle_cut::run_mode::kDryRun;
    } else if (file_follows ? i + 1 < argc : arg.rfind("--settings=", 0) == 0) {
      settings_file = file_follows ? args[++i] : arg.substr(11);
    } else if (arg == "--") {  // what follows it is no option
      if (i + 1 < argc && usage_error.empty()) {
        usage_error = "unknown argument " + quorle_cut::quote_name(args[i + 1]);
      }
      break;
    } else if (usage_error.empty()) {
      usage_error = file_follows
                        ? "option " + quorle_cut::quote_name(arg) +
                              " requires a file name"
                        : "unknown argument " + quorle_cut::quote_name(arg);
    }
  }
  if (!usage_error.empty()) {
    print_error(usage_error);
    std::fputs("Try 'quorle_cut --help' for more information.\n", stderr);
    return kUsageError;
  }
  return cut(mode, settings_file);
}
