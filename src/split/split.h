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

// Copies the input into the current piece up to the next cut: the lines are
// joined without their line ends and empty lines are dropped. At a line that
// holds the finder's keyword the text before it closes the piece, and the
// keyword with the rest of its line (the carry) stays in the reader for the
// next piece; *in_carry says so. Returns with reader.at_end() set when the
// input is exhausted. The reader hands out line_ends::kAsRead, and the
// keyword holds no LF (no line of the settings and no answer to a prompt
// does); an empty keyword cuts at the first character of every line.
void copy_piece(text_reader& reader, text_writer& writer,
                const keyword_finder& finder, bool* in_carry);

// The whole run in the working directory of `os`. Each failure goes to
// `report` as one line; the console output is the same either way. `block`
// is the read and write size for files.
void run(platform& os, const report_fn& report,
         std::size_t block = kFileBlock);

}  // namespace quorle_cut

#endif  // QUORLE_CUT_SPLIT_SPLIT_H_
