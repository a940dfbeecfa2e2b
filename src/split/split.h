// The run of the program: settings, then the cut of the input file into
// numbered piece files at every line that holds the keyword, then the
// report of how many pieces were made.
#ifndef QUORLE_CUT_SPLIT_SPLIT_H_
#define QUORLE_CUT_SPLIT_SPLIT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings.h"
#include "split/search.h"
#include "textio/platform.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"
#include "textio/textio.h"

namespace quorle_cut {

// The name of piece `number`: output_file, the number with at least four
// digits, a full stop, output_ext ("part0007.txt").
std::string piece_name(const settings& values, std::int64_t number);

// The cut of the input into pieces. It owns the input's reader, which hands
// out the line ends as read, the finder of the keyword, and the carry.
class cutter {
 public:
  // Keeps a view of `keyword`, which must outlive the cutter; it holds no LF
  // (no line of the settings and no answer to a prompt does). `block` is
  // the read size.
  explicit cutter(std::string_view keyword, std::size_t block = kFileBlock);

  // Opens the input file; a failure sets failed().
  void open(platform& os, const std::string& name);
  // Reads from a source the caller owns and keeps alive.
  void attach(byte_source& source, const std::string& label);

  // Copies the input into the current piece up to the next cut: the lines
  // are joined without their line ends and empty lines are dropped. At a
  // line that holds the keyword the text before it closes the piece, and
  // the keyword with the rest of its line (the carry) is left for the next
  // piece. An empty keyword cuts at the first character of every line.
  // Returns with at_end() set when the input is exhausted.
  void copy_piece(text_writer& writer);

  // The input reader's flags, file, name and first failure.
  bool at_end() const { return input_.at_end(); }
  bool failed() const { return input_.failed(); }
  const file_id& id() const { return input_.id(); }
  const std::string& label() const { return input_.label(); }
  const std::string& error() const { return input_.error(); }

 private:
  // Where the next cut comes in `text`, or npos.
  std::size_t find_cut(std::string_view text) const;
  // How much of `text`, which holds no cut, may go into the piece before
  // the next read.
  std::size_t without_held_back(std::string_view text) const;

  keyword_finder finder_;
  text_reader input_;
  // The next characters of the input are the carry, which goes into the
  // next piece without being searched again.
  bool carry_ = false;
};

enum class run_mode {
  kCut,     // makes the pieces
  kDryRun,  // tells what the pieces would be, and changes no file
};

// The whole run in the working directory of `os`. Each failure goes to
// `report` as one line; the console output is the same either way. `block`
// is the read and write size for files.
void run(platform& os, const report_fn& report, std::size_t block = kFileBlock,
         run_mode mode = run_mode::kCut);

}  // namespace quorle_cut

#endif  // QUORLE_CUT_SPLIT_SPLIT_H_
