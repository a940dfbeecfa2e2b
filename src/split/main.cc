// quorle_cut: cuts a text file into numbered pieces at every keyword line,
// as set in quorle_cut.ini in the working directory. Run without arguments
// it cuts; --help and --version print and exit; any other argument is a
// usage error, told before anything is read or written.
// Exit status: 0 success, 1 a failure during a run (each one told on
// standard error), 2 a usage error.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "split/split.h"
#include "textio/platform.h"
#include "textio/textio.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kRunFailed = 1;
constexpr int kUsageError = 2;

// Standard output and standard error are the C library's, in text mode:
// the '\n' below comes out as the platform's own line end (CR LF on
// Windows). A run's own output goes through the platform instead, as CR LF
// everywhere. The usage text ends with kSeeManual.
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
2 a usage error. )";
// Where the manual is: Windows has no man, and the zip carries the manual
// page as text beside the program.
#ifdef _WIN32
const char kSeeManual[] =
    "See quorle_cut.txt (beside quorle_cut.exe) for the rest.\n";
#else
const char kSeeManual[] =
    "See 'man quorle_cut' (or README.md) for the rest.\n";
#endif

void tell(const std::string& message) {
  std::string line = "quorle_cut: " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

int print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    tell(std::string("cannot write standard output: ") + std::strerror(errno));
    return kRunFailed;
  }
  return kSuccess;
}

int cut() {
  bool failed = false;
  try {
    quorle_cut::run(quorle_cut::native_platform(),
                    [&failed](const std::string& message) {
                      failed = true;
                      tell(message);
                    });
  } catch (const std::bad_alloc&) {
    // The run tells memory that runs out while it reads; this is for
    // anywhere else, still in one line and without an abort.
    std::fputs("quorle_cut: out of memory\n", stderr);
    return kRunFailed;
  }
  return failed ? kRunFailed : kSuccess;
}

bool is_help(const std::string& arg) {
  return arg == "--help" || arg == "-h" || arg == "/?";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc <= 1) return cut();
  const std::string first = argv[1];
  const bool known = is_help(first) || first == "--version";
  if (known && argc == 2) {
    return print(is_help(first) ? std::string(kUsage) + kSeeManual
                                : "quorle_cut " QUORLE_CUT_VERSION "\n");
  }
  // Only one argument is taken: after a known one, the next is the mistake.
  tell("unknown argument " + quorle_cut::quote_name(known ? argv[2] : first));
  std::fputs("Try 'quorle_cut --help' for more information.\n", stderr);
  return kUsageError;
}
