// The run of the program: load the settings, cut the input file into
// numbered pieces at every line that holds the keyword, report the count.
#ifndef QUORLE_CUT_SPLIT_SPLIT_H_
#define QUORLE_CUT_SPLIT_SPLIT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "settings/settings.h"
#include "split/search.h"
#include "textio/platform.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"
#include "textio/textio.h"

namespace quorle_cut {

// output_file, the number in 4 digits or more, '.', output_ext: "part0007.txt".
std::string piece_name(const settings& values, std::int64_t number);

// The cut of the input into pieces: owns the input's reader and the finder.
class cutter {
 public:
  // Keeps a view of `keyword`, which must outlive the cutter and holds no LF
  // (it is a line or a word). `block` is the read size.
  explicit cutter(std::string_view keyword, std::size_t block = kFileBlock);

  // Opens the input file; a failure sets failed().
  void open(platform& os, const std::string& name) { input_.open(os, name); }
  // Benchmark only: reads from a source the caller owns and keeps alive.
  void attach(byte_source& source, const std::string& label) {
    input_.attach(source, label);
  }

  // Called after each read that took bytes from the input, not per line.
  void on_read(std::function<void()> hook) { on_read_ = std::move(hook); }

  // Copies the input, its lines joined, into the piece up to the next cut;
  // the keyword and the rest of its line (the carry) open the next piece. An
  // empty keyword cuts at every line. Sets at_end() at the end of the input.
  void copy_piece(text_writer& writer);

  bool at_end() const { return input_.at_end(); }
  bool failed() const { return input_.failed(); }
  const stream_failure& error() const { return input_.error(); }
  // What the input is and how far it has been read.
  const text_reader& reader() const { return input_; }

 private:
  // Where the next cut comes in `text`, or npos; with an empty keyword, at
  // the first character that is not part of a line end.
  std::size_t find_cut(std::string_view text) const;
  // How much of `text`, which holds no cut, may go before the next read.
  std::size_t without_held_back(std::string_view text) const;
  // Reads more of the input, as text_reader::more.
  bool more();

  keyword_finder finder_;
  text_reader input_;
  bool carry_ = false;  // the next characters are the carry, not searched
  std::function<void()> on_read_;
};

enum class run_mode {
  kCut,     // makes the pieces
  kDryRun,  // tells what the pieces would be, and changes no file
};

// The whole run in the working directory of `os`, its messages told to `to`.
// `block` is the read and write size for files; `settings_file` a settings
// file named in place of quorle_cut.ini.
void run(platform& os, const messages& to, std::size_t block = kFileBlock,
         run_mode mode = run_mode::kCut,
         const std::optional<std::string>& settings_file = std::nullopt);

}  // namespace quorle_cut

#endif  // QUORLE_CUT_SPLIT_SPLIT_H_
