// The program: its command line read as getopt_long reads one, the usage,
// the version, a usage error or the run, and the exit status.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "split/split.h"
#include "textio/console.h"
#include "textio/platform.h"
#include "textio/textio.h"

namespace quorle_cut {
namespace {

constexpr int kSuccess = 0;
constexpr int kRunFailed = 1;
constexpr int kUsageError = 2;

// Printed through the C library in text mode, so '\n' is the platform's line
// end, as in a dry run's list; the lines of a run are CR LF everywhere.
const char kUsage[] =
    R"(Usage: quorle_cut [-n] [-f FILE] | --help | --version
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
early, an extension that begins with '.', a header without its closing '%',
text after the footer's '%', a Ctrl-Z before the end of the input or of the
settings file, files left from an earlier run) leave the exit status as it
is.

Exit status: 0 success, 1 a failure during a run (told on standard error),
2 a usage error. )"
// Windows has no man; the zip carries the manual page as text.
#ifdef _WIN32
    "See quorle_cut.txt (beside quorle_cut.exe) for the rest.\n";
#else
    "See 'man quorle_cut' for the rest.\n";
#endif

// On a Windows console, as the characters that the names stand for.
void write_error(const std::string& text) {
  byte_sink* screen = native_platform().console_output(standard_stream::kError);
  os_error ignored;
  if (screen == nullptr || !screen->write(text.data(), text.size(), &ignored)) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
}

void print_error(const std::string& message) {
  write_error("quorle_cut: " + message + "\n");
}

// How far a long cut has come, on standard error (a terminal): drawn from a
// second after the first read (the time the questions took does not count),
// at most four times a second, and erased before any other line is printed
// there and at the end, so that the screen ends as it would without it.
class progress_line {
 public:
  void update(const run_progress& at) {
    if (at.done) return erase();
    const clock::time_point now = clock::now();
    if (!next_) next_ = now + std::chrono::seconds(1);
    if (now < *next_) return;
    next_ = now + std::chrono::milliseconds(250);
    std::string text = "quorle_cut: " + progress_text(at);
    text.resize(std::max(text.size(), shown_), ' ');  // over a longer one
    write_error("\r" + text);
    shown_ = text.size();
  }

  // Blanks drawn over it, so that no terminal control is needed.
  void erase() {
    if (shown_ == 0) return;
    write_error("\r" + std::string(shown_, ' ') + "\r");
    shown_ = 0;
  }

 private:
  using clock = std::chrono::steady_clock;
  std::optional<clock::time_point> next_;  // when it may be drawn
  std::size_t shown_ = 0;                  // the columns drawn
};

int print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    print_error(failure("write", "standard output", std::strerror(errno)));
    return kRunFailed;
  }
  return kSuccess;
}

enum class action { kDryRun, kHelp, kSettings, kVersion };

struct option {
  const char* name;
  char letter;  // 0 where it has none
  action does;
};
// Their names begin with four different letters, so that a prefix names one.
const option kOptions[] = {{"dry-run", 'n', action::kDryRun},
                           {"help", 'h', action::kHelp},
                           {"settings", 'f', action::kSettings},
                           {"version", 0, action::kVersion}};

// What the command line asks for.
struct command_line {
  std::optional<action> asks;  // the first help or version asked for
  run_mode mode = run_mode::kCut;
  std::optional<std::string> settings_file;
  std::string usage_error;  // the first one

  void refuse(const std::string& error) {
    if (usage_error.empty()) usage_error = error;
  }
};

// Neither a reader of standard output that has gone nor a file size limit
// (ulimit -f) kills a cut: the write fails with EPIPE or EFBIG and is told.
// A dry run has no piece at stake: a reader of its list that goes away ends
// it quietly, as it ends ls. Its list on the terminal shows how far it has
// come, in place of the progress line.
int cut(const command_line& line) {
  const bool dry_run = line.mode == run_mode::kDryRun;
#ifndef _WIN32
  if (!dry_run) {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
  }
#endif
  bool failed = false;
  progress_line progress;
  messages to{[&](const std::string& message) {
                failed = true;
                progress.erase();
                print_error(message);
              },
              [&](const std::string& message) {
                progress.erase();
                print_error("warning: " + message);
              }};
  if (is_console(native_platform(), standard_stream::kError) &&
      !(dry_run && is_console(native_platform(), standard_stream::kOutput))) {
    to.progress = [&progress](const run_progress& at) { progress.update(at); };
  }
  run(native_platform(), to, kFileBlock, line.mode, line.settings_file);
  return failed ? kRunFailed : kSuccess;
}

std::string unknown(const std::string& arg) {
  return "unknown argument " + quote_name(arg);
}

// Takes `o`, written as `written`, with the value in its own argument (null
// where there is none); the settings file is else the next, args[*at + 1].
void take(const option& o, const std::string& written, const char* value,
          const std::vector<std::string>& args, std::size_t* at,
          command_line* line) {
  if (o.does == action::kSettings) {
    if (value != nullptr) {
      line->settings_file = value;
    } else if (*at + 1 < args.size()) {
      line->settings_file = args[++*at];
    } else {
      line->refuse("option " + quote_name(written) + " requires a file name");
    }
  } else if (value != nullptr) {
    line->refuse("option " + quote_name(written) + " takes no value");
  } else if (o.does == action::kDryRun) {
    line->mode = run_mode::kDryRun;
  } else if (!line->asks) {
    line->asks = o.does;
  }
}

// The arguments, the program's name first, read as getopt_long reads them:
// short options alone or together (-nf FILE, -nfFILE), a long option by any
// prefix of its name (--dry, --set=FILE, --set FILE), "--" the end of the
// options, and no operand; /? is -h. A file name is taken as it stands,
// "--help" too. --help, -h or --version anywhere before "--" wins, the first
// of them that comes; else the first bad argument is told.
command_line read_command_line(const std::vector<std::string>& args) {
  command_line line;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string arg = args[i] == "/?" ? "-h" : args[i];
    if (arg == "--") {  // what follows it is no option
      if (i + 1 < args.size()) line.refuse(unknown(args[i + 1]));
      break;
    }
    if (arg.rfind("--", 0) == 0) {
      const std::size_t equals = std::min(arg.find('='), arg.size());
      const std::string name = arg.substr(2, equals - 2);
      const auto found = std::find_if(
          std::begin(kOptions), std::end(kOptions), [&](const option& o) {
            return !name.empty() && std::string(o.name).rfind(name, 0) == 0;
          });
      if (found == std::end(kOptions)) {
        line.refuse(unknown(arg));
      } else {
        take(*found, std::string("--") + found->name,
             equals < arg.size() ? &arg[equals + 1] : nullptr, args, &i, &line);
      }
    } else if (arg.size() < 2 || arg[0] != '-') {
      line.refuse(unknown(arg));
    } else {
      // Letters one after another; -f takes the rest as its file name.
      for (std::size_t k = 1; k < arg.size(); ++k) {
        const std::string letter = {'-', arg[k]};
        const auto found =
            std::find_if(std::begin(kOptions), std::end(kOptions),
                         [&](const option& o) { return o.letter == arg[k]; });
        if (found == std::end(kOptions)) {
          line.refuse(arg.size() == 2 ? unknown(arg)
                                      : "unknown option " + quote_name(letter) +
                                            " in " + quote_name(arg));
        } else {
          const bool file = found->does == action::kSettings;
          const char* rest = file && k + 1 < arg.size() ? &arg[k + 1] : nullptr;
          take(*found, letter, rest, args, &i, &line);
          if (file) break;
        }
      }
    }
  }
  return line;
}

int run_command_line(const std::vector<std::string>& args) {
  const command_line line = read_command_line(args);
  if (line.asks == action::kHelp) return print(kUsage);
  if (line.asks == action::kVersion) {
    return print("quorle_cut " QUORLE_CUT_VERSION "\n");
  }
  if (!line.usage_error.empty()) {
    print_error(line.usage_error);
    std::fputs("Try 'quorle_cut --help' for more information.\n", stderr);
    return kUsageError;
  }
  return cut(line);
}

}  // namespace
}  // namespace quorle_cut

int main(int argc, char** argv) {
  return quorle_cut::run_command_line(
      quorle_cut::native_platform().arguments(argc, argv));
}
