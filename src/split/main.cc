// The command line, read as getopt_long reads one: no argument cuts,
// --dry-run tells what a cut would make, --settings names the settings file,
// --help and --version print (either wins wherever it stands before "--");
// anything else is a usage error.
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
#include "textio/platform.h"
#include "textio/textio.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kRunFailed = 1;
constexpr int kUsageError = 2;

// Printed through the C library in text mode, so '\n' is the platform's line
// end, as in a dry run's list; the lines of a run are CR LF everywhere.
// kSeeManual ends it.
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
early, an extension that begins with '.', a header without its closing '%',
text after the footer's '%', a Ctrl-Z before the end of the input or of the
settings file, files left from an earlier run) leave the exit status as it
is.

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
void write_error(const std::string& text) {
  quorle_cut::byte_sink* console = quorle_cut::native_platform().console_output(
      quorle_cut::standard_stream::kError);
  quorle_cut::os_error ignored;
  if (console == nullptr ||
      !console->write(text.data(), text.size(), &ignored)) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
}

void print_error(const std::string& message) {
  write_error("quorle_cut: " + message + "\n");
}

bool is_terminal(quorle_cut::standard_stream which) {
  quorle_cut::file_facts facts;
  return quorle_cut::native_platform().standard_stream_facts(which, &facts) &&
         facts.console;
}

// The line on standard error, a terminal, that tells how far a long cut has
// come: drawn once the cut has gone on for a second from its first read (the
// time the questions took does not count), then at most four times a second,
// and erased before any other line is printed there and when the run is
// done, so that the screen shows at the end what it would have shown
// without it.
class progress_line {
 public:
  void update(const quorle_cut::run_progress& at) {
    if (at.done) return erase();
    const clock::time_point now = clock::now();
    if (!started_) {
      started_ = true;
      next_ = now + std::chrono::seconds(1);
    }
    if (now < next_) return;
    next_ = now + std::chrono::milliseconds(250);
    std::string text = "quorle_cut: " + quorle_cut::progress_text(at);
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
  bool started_ = false;
  clock::time_point next_;  // when it may be drawn
  std::size_t shown_ = 0;   // the columns drawn
};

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
// ends it quietly, as it ends ls. Its list on the terminal shows how far it
// has come, in place of the progress line.
int cut(quorle_cut::run_mode mode,
        const std::optional<std::string>& settings_file) {
  const bool dry_run = mode == quorle_cut::run_mode::kDryRun;
  if (!dry_run) survive_signals();
  bool failed = false;
  progress_line progress;
  quorle_cut::messages to{[&](const std::string& message) {
                            failed = true;
                            progress.erase();
                            print_error(message);
                          },
                          [&](const std::string& message) {
                            progress.erase();
                            print_error("warning: " + message);
                          }};
  if (is_terminal(quorle_cut::standard_stream::kError) &&
      !(dry_run && is_terminal(quorle_cut::standard_stream::kOutput))) {
    to.progress = [&progress](const quorle_cut::run_progress& at) {
      progress.update(at);
    };
  }
  quorle_cut::run(quorle_cut::native_platform(), to, quorle_cut::kFileBlock,
                  mode, settings_file);
  return failed ? kRunFailed : kSuccess;
}

// What the command line asks for.
struct command_line {
  enum request { kCut, kHelp, kVersion };
  request asks = kCut;  // the first help or version asked for
  quorle_cut::run_mode mode = quorle_cut::run_mode::kCut;
  std::optional<std::string> settings_file;
  std::string usage_error;  // the first one

  void ask(request what) {
    if (asks == kCut) asks = what;
  }
  void refuse(const std::string& error) {
    if (usage_error.empty()) usage_error = error;
  }
};

struct option {
  const char* name;
  char letter;  // 0 where it has none
  enum { kDryRun, kHelp, kSettings, kVersion } does;
};
// Their names begin with four different letters, so that a prefix names one.
const option kOptions[] = {{"dry-run", 'n', option::kDryRun},
                           {"help", 'h', option::kHelp},
                           {"settings", 'f', option::kSettings},
                           {"version", 0, option::kVersion}};

std::string unknown(const std::string& arg) {
  return "unknown argument " + quorle_cut::quote_name(arg);
}

// Takes `o`, written as `written`, with the value written in the same
// argument if any; the settings file is else the next argument, args[*at + 1].
void take(const option& o, const std::string& written,
          const std::optional<std::string>& value,
          const std::vector<std::string>& args, std::size_t* at,
          command_line* line) {
  const std::string shown = quorle_cut::quote_name(written);
  if (o.does == option::kSettings) {
    if (value) {
      line->settings_file = value;
    } else if (*at + 1 < args.size()) {
      line->settings_file = args[++*at];
    } else {
      line->refuse("option " + shown + " requires a file name");
    }
  } else if (value) {
    line->refuse("option " + shown + " takes no value");
  } else if (o.does == option::kDryRun) {
    line->mode = quorle_cut::run_mode::kDryRun;
  } else {
    line->ask(o.does == option::kHelp ? command_line::kHelp
                                      : command_line::kVersion);
  }
}

// The arguments after the program's name, read as getopt_long reads them:
// short options alone or together (-nf FILE, -nfFILE), a long option by any
// prefix of its name (--dry, --set=FILE, --set FILE), "--" the end of the
// options, and no operand. A file name is taken as it stands, "--help" too.
// --help, -h, /? or --version anywhere before "--" wins, the first of them
// that comes; else the first bad argument is told.
command_line read_command_line(const std::vector<std::string>& args) {
  command_line line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {  // what follows it is no option
      if (i + 1 < args.size()) line.refuse(unknown(args[i + 1]));
      break;
    }
    if (arg == "/?") {
      line.ask(command_line::kHelp);
    } else if (arg.rfind("--", 0) == 0) {
      const std::size_t equals = std::min(arg.find('='), arg.size());
      const std::string name = arg.substr(2, equals - 2);
      const auto found = std::find_if(
          std::begin(kOptions), std::end(kOptions), [&](const option& o) {
            return !name.empty() && std::string(o.name).rfind(name, 0) == 0;
          });
      std::optional<std::string> value;
      if (equals < arg.size()) value = arg.substr(equals + 1);
      if (found == std::end(kOptions)) {
        line.refuse(unknown(arg));
      } else {
        take(*found, std::string("--") + found->name, value, args, &i, &line);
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
          line.refuse(arg.size() == 2
                          ? unknown(arg)
                          : "unknown option " + quorle_cut::quote_name(letter) +
                                " in " + quorle_cut::quote_name(arg));
          continue;
        }
        std::optional<std::string> rest;
        if (found->does == option::kSettings && k + 1 < arg.size()) {
          rest = arg.substr(k + 1);
        }
        take(*found, letter, rest, args, &i, &line);
        if (found->does == option::kSettings) break;
      }
    }
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  // The program's name aside.
  std::vector<std::string> args =
      quorle_cut::native_platform().arguments(argc, argv);
  if (!args.empty()) args.erase(args.begin());
  const command_line line = read_command_line(args);
  switch (line.asks) {
    case command_line::kHelp:
      return print(std::string(kUsage) + kSeeManual);
    case command_line::kVersion:
      return print("quorle_cut " QUORLE_CUT_VERSION "\n");
    case command_line::kCut:
      break;
  }
  if (!line.usage_error.empty()) {
    print_error(line.usage_error);
    std::fputs("Try 'quorle_cut --help' for more information.\n", stderr);
    return kUsageError;
  }
  return cut(line.mode, line.settings_file);
}
