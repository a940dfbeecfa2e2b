#include "split/split.h"

#include <algorithm>
#include <new>

#include "split/pieces.h"

namespace quorle_cut {
namespace {

// How far back from a block's end the cut looks for an LF, after which no
// keyword can begin: further, byte by byte, would cost more over a long line
// than holding its characters back does.
constexpr std::size_t kNearEnd = 4096;

constexpr std::size_t kPieceDigits = 4;

std::string no_input_named(const settings_origin& origin) {
  const std::string ini = quote_name(origin.file);
  if (origin.from_file) {
    return "no input file named (line 1 of " + ini + " is empty)";
  }
  return "no input file named (" + ini +
         (origin.file_unopened ? " cannot be opened" : " is missing") +
         " and standard input gave no answer)";
}

// "1 file", "3 files".
std::string count_of(std::int64_t n, const std::string& thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// The dry run's last line: the pieces a run would begin, and of them the
// files it would make and the pieces that would fail.
std::string would_be_made(std::int64_t begun, std::int64_t failing) {
  if (failing == 0) return count_of(begun, "file") + " would be made.";
  const std::string pieces = count_of(begun, "piece");
  const std::string fail = std::to_string(failing) + " would fail.";
  if (failing == begun) return pieces + ", none would be made: " + fail;
  return pieces + ": " + count_of(begun - failing, "file") +
         " would be made, " + fail;
}

// One run of the program. What it has done so far (the count, what it is
// reading, the piece it is making) outlives memory that runs out.
class program_run {
 public:
  program_run(platform& os, const messages& to, std::size_t block,
              run_mode mode)
      : os_(os),
        to_(to),
        block_(block),
        dry_run_(mode == run_mode::kDryRun),
        con_(os),
        failures_(to_.fail),
        piece_(block),
        guard_(os, name_of()),
        sink_(os, guard_, failures_, dry_run_ ? &con_.console_out : nullptr) {
    // A list for the system's tools, where a run's lines are DOS text.
    if (dry_run_) con_.console_out.set_line_end(kSystemLineEnd);
  }

  void load(const std::optional<std::string>& settings_file) {
    settings_loader from(os_, con_, settings_file);
    reading_ = from.label();
    values_ = from.load(to_, &origin_);
    reading_.clear();
  }

  void cut() {
    if (!origin_.usable) return;
    guard_.keep_run_files(origin_);
    if (values_.input_file.empty()) {
      to_.fail(no_input_named(origin_));
    } else {
      cut_input();
    }
    const left_over left = sink_.find_left_over(count_, name_of());
    if (count_ > 0 && left.count > 0) {
      to_.warn(count_of(left.count, "file") + " left from an earlier run, " +
               quote_name(left.first) +
               (left.count == 1 ? "" : " to " + quote_name(left.last)));
    }
  }

  // The settings and the cut are gone with their memory; the piece being
  // made keeps what it was given and is closed like any other.
  void out_of_memory() {
    values_ = settings();
    if (making_) {
      piece_.close();
      failures_.add(piece_.error());
    }
    to_.fail(reading_.empty() ? "out of memory"
                              : "out of memory while reading " + reading_);
  }

  // The count is of the pieces begun, failed or not, as it always was; those
  // that failed are counted on standard error, both on a dry run's last line.
  void report_count() {
    to_.progress({0, 0, count_, /*done=*/true});
    failures_.finish();
    const std::int64_t failed = failures_.pieces();
    if (dry_run_) {
      con_.console_out.write_text(would_be_made(count_, failed));
      con_.console_out.end_line();
    } else {
      if (failed > 0) {
        to_.fail(std::to_string(failed) + " of " + count_of(count_, "piece") +
                 (failed == 1 ? " was" : " were") + " not written");
      }
      con_.console_out.write_number(count_);
      con_.console_out.write_text(" files has made.");
    }
    con_.finish(to_.fail);
  }

 private:
  piece_namer name_of() {
    return [this](std::int64_t n) { return piece_name(values_, n); };
  }

  void cut_input() {
    cutter input(values_.cut_keyword, block_);
    input.open(os_, values_.input_file);
    const text_reader& reader = input.reader();
    if (input.failed()) {
      to_.fail(input.error().message());
      return;
    }
    if (refusal refused = guard_.admit_input(reader.id())) {
      to_.fail(failure("open", reader.label(), *refused));
      return;
    }
    reading_ = reader.label();
    input.on_read([this, &reader] {
      to_.progress({reader.bytes_read(), reader.opened_size(), count_});
    });
    con_.console_out.write_text("start");
    con_.console_out.end_line();
    while (!input.at_end()) {
      const std::int64_t number = count_++;
      sink_.begin(number, piece_name(values_, number), piece_);
      making_ = true;
      piece_.write_text(values_.header);
      input.copy_piece(piece_);
      piece_.write_text(values_.footer);
      making_ = false;
      sink_.end(piece_);
    }
    if (!input.error().empty()) {
      to_.fail(input.error().message());
      return;
    }
    const std::string ctrl_z = reader.ctrl_z_note("cut");
    if (!ctrl_z.empty()) to_.warn(ctrl_z);
    if (count_ == 1 && !values_.cut_keyword.empty()) {
      const std::string& typed = origin_.typed_keyword;
      to_.warn("no line of " + reader.label() +
               (ctrl_z.empty() ? "" : " before its Ctrl-Z") +
               " holds the keyword " +
               quote_name(typed.empty() ? values_.cut_keyword : typed));
    }
  }

  platform& os_;
  const messages to_;
  std::size_t block_;
  const bool dry_run_;
  console con_;
  piece_failures failures_;
  text_writer piece_;
  settings values_;
  settings_origin origin_;
  piece_guard guard_;
  piece_sink sink_;
  std::int64_t count_ = 0;
  std::string reading_;  // for the message when memory runs out
  bool making_ = false;  // a piece is open and not yet closed
};

}  // namespace

std::string piece_name(const settings& values, std::int64_t number) {
  std::string digits = std::to_string(number);
  while (digits.size() < kPieceDigits) digits.insert(0, 1, '0');
  return values.output_file + digits + "." + values.output_ext;
}

cutter::cutter(std::string_view keyword, std::size_t block)
    : finder_(keyword), input_(block, line_ends::kAsRead, keyword.size()) {}

void cutter::copy_piece(text_writer& writer) {
  for (;;) {
    std::string_view v = input_.view();
    if (carry_) {
      const std::size_t lf = v.find(kLf);
      carry_ = lf == std::string_view::npos;
      const std::size_t take = carry_ ? v.size() : lf + 1;
      writer.write_joined(v.substr(0, take));
      input_.consume(take);
      if (carry_ && !more()) return;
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
    if (!more()) {
      writer.write_joined(input_.view());
      input_.consume(input_.view().size());
      return;
    }
  }
}

bool cutter::more() {
  const std::uint64_t before = input_.bytes_read();
  const bool got = input_.more();
  if (on_read_ && input_.bytes_read() > before) on_read_();
  return got;
}

std::size_t cutter::find_cut(std::string_view text) const {
  if (!finder_.keyword().empty()) return finder_.find(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!in_line_end(text, i)) return i;
  }
  return std::string_view::npos;
}

// Held back are the characters that may begin a keyword the next block
// completes (fewer than its length, none before an LF near the end) and a CR
// whose LF may be among them.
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

void run(platform& os, const messages& to, std::size_t block, run_mode mode,
         const std::optional<std::string>& settings_file) {
  program_run the_run(os, to, block, mode);
  try {
    the_run.load(settings_file);
    the_run.cut();
  } catch (const std::bad_alloc&) {
    the_run.out_of_memory();
  }
  the_run.report_count();
}

}  // namespace quorle_cut
