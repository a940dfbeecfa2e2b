#include "split/split.h"

#include <algorithm>
#include <new>

#include "split/pieces.h"

namespace quorle_cut {
namespace {

// How far back from the end of a block the cut looks for an LF: a line
// that ends there cannot hold the start of a keyword that the next block
// completes, so that a long keyword holds back no more than a short line.
// Looking further, byte by byte, would cost more over a long line than
// holding its characters back does.
constexpr std::size_t kNearEnd = 4096;

// The fewest digits of a piece number in a piece's name.
constexpr std::size_t kPieceDigits = 4;

constexpr char kGaveTheAnswers[] =
    "it is standard input, which gave the answers";

std::string no_input_named(const settings_origin& origin) {
  const std::string ini = quote_name(kSettingsFile);
  if (origin.from_file) {
    return "no input file named (line 1 of " + ini + " is empty)";
  }
  return "no input file named (" + ini +
         (origin.file_unopened ? " cannot be opened" : " is missing") +
         " and standard input gave no answer)";
}

// How far a run got; it outlives memory that runs out.
struct progress {
  std::int64_t piece_count = 0;
  // What is being read, for the message when memory runs out.
  std::string reading;
  bool making = false;  // a piece is open and not yet closed
};

// No piece may go into a standard stream that is a file (quorle_cut >
// p0000.txt).
void keep_standard_streams(platform& os, piece_guard* guard) {
  const struct {
    standard_stream which;
    const char* reason;
  } streams[] = {{standard_stream::kOutput, "it is standard output"},
                 {standard_stream::kError, "it is standard error"}};
  for (const auto& s : streams) {
    file_facts facts;
    if (os.standard_stream_facts(s.which, &facts) &&
        facts.kind == file_kind::kFile) {
      guard->keep(facts.id, s.reason);
    }
  }
}

// Opens the input file, says "start" and cuts the input into pieces, which
// `pieces` makes under the guard's eye.
void cut_input(platform& os, console& con, const settings& values,
               const settings_origin& origin, piece_guard& guard,
               piece_maker& pieces, text_writer& piece, const report_fn& report,
               std::size_t block, progress* at) {
  cutter input(values.cut_keyword, block);
  input.open(os, values.input_file);
  if (input.failed()) {
    report(input.error());
    return;
  }
  if (origin.answers && *origin.answers == input.id()) {
    report(failure("open", input.label(), kGaveTheAnswers));
    return;
  }
  at->reading = input.label();
  con.console_out.write_text("start");
  con.console_out.end_line();
  guard.keep(input.id(), "it is the input file");
  while (!input.at_end()) {
    const std::int64_t number = at->piece_count++;
    pieces.begin(number, piece_name(values, number), piece);
    at->making = true;
    piece.write_text(values.header);
    input.copy_piece(piece);
    piece.write_text(values.footer);
    at->making = false;
    pieces.end(piece);
  }
  if (!input.error().empty()) report(input.error());
}

}  // namespace

std::string piece_name(const settings& values, std::int64_t number) {
  std::string digits = std::to_string(number);
  if (digits.size() < kPieceDigits) {
    digits.insert(0, kPieceDigits - digits.size(), '0');
  }
  return values.output_file + digits + "." + values.output_ext;
}

cutter::cutter(std::string_view keyword, std::size_t block)
    : finder_(keyword), input_(block, line_ends::kAsRead, keyword.size()) {}

void cutter::open(platform& os, const std::string& name) {
  input_.open(os, name);
}

void cutter::attach(byte_source& source, const std::string& label) {
  input_.attach(source, label);
}

void cutter::copy_piece(text_writer& writer) {
  for (;;) {
    std::string_view v = input_.view();
    if (carry_) {
      // The rest of a cut line is not searched again.
      std::size_t lf = v.find(kLf);
      if (lf != std::string_view::npos) {
        writer.write_joined(v.substr(0, lf + 1));
        input_.consume(lf + 1);
        carry_ = false;
      } else {
        writer.write_joined(v);
        input_.consume(v.size());
        if (!input_.more()) return;
      }
      continue;
    }
    std::size_t cut = find_cut(v);
    if (cut != std::string_view::npos) {
      writer.write_joined(v.substr(0, cut));
      input_.consume(cut);
      carry_ = true;
      return;
    }
    std::size_t take = without_held_back(v);
    writer.write_joined(v.substr(0, take));
    input_.consume(take);
    if (!input_.more()) {
      writer.write_joined(input_.view());
      input_.consume(input_.view().size());
      return;
    }
  }
}

// The first occurrence of the keyword; for an empty keyword, the first
// character that is not part of a line end.
std::size_t cutter::find_cut(std::string_view text) const {
  if (!finder_.keyword().empty()) return finder_.find(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!in_line_end(text, i)) return i;
  }
  return std::string_view::npos;
}

// Held back are the characters that may begin a keyword which the next
// block completes, and a CR whose LF may be held back with them: at most the
// keyword's length (which the reader was told), and none before an LF near
// the end (no keyword holds an LF).
std::size_t cutter::without_held_back(std::string_view text) const {
  const std::size_t size = finder_.keyword().size();
  std::size_t take =
      text.size() - (size == 0 ? 0 : std::min(text.size(), size - 1));
  std::size_t near =
      std::max(take, text.size() - std::min(text.size(), kNearEnd));
  std::size_t lf = text.substr(near).rfind(kLf);
  if (lf != std::string_view::npos) take = near + lf + 1;
  return block_end(text, take, false);
}

void run(platform& os, const report_fn& report, std::size_t block,
         run_mode mode) {
  console con(os);
  piece_failures failures(report);
  // Outside the try, so that the piece being made when memory runs out
  // keeps what it was given and is closed and told like any other; with
  // what a dry run writes into instead of a file.
  text_writer piece(block);
  byte_counter counted;
  progress at;
  try {
    settings_origin origin;
    settings values = load_settings(os, con, report, &origin, &at.reading);
    // Settings whose read failed may hold a value cut short: with them the
    // input is not opened and no piece is made.
    if (origin.usable) {
      const piece_namer name_of = [&values](std::int64_t number) {
        return piece_name(values, number);
      };
      piece_guard guard(os, name_of);
      if (origin.settings_file) {
        guard.keep(*origin.settings_file, "it is the settings file");
      }
      keep_standard_streams(os, &guard);
      piece_files files(os, guard, failures);
      piece_preview preview(os, guard, failures, con.console_out, counted);
      piece_maker& pieces = mode == run_mode::kDryRun
                                ? static_cast<piece_maker&>(preview)
                                : files;
      if (values.input_file.empty()) {
        report(no_input_named(origin));
      } else {
        cut_input(os, con, values, origin, guard, pieces, piece, report, block,
                  &at);
      }
      if (mode == run_mode::kDryRun) {
        preview.list_left_over(at.piece_count, name_of);
      }
    }
  } catch (const std::bad_alloc&) {
    // The settings and the cut are gone, and their memory with them.
    if (at.making) {
      piece.close();
      failures.tell(piece);
    }
    report(out_of_memory(at.reading));
  }
  failures.finish();
  con.console_out.write_number(at.piece_count);
  con.console_out.write_text(mode == run_mode::kDryRun ? " files would be made."
                                                       : " files has made.");
  con.finish(report);
}

}  // namespace quorle_cut
