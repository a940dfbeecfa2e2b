// What the text streams share: the sizes of the file blocks and the wording
// of a failure message; the special bytes come from line_end.h.
#ifndef QUORLE_CUT_TEXTIO_TEXTIO_H_
#define QUORLE_CUT_TEXTIO_TEXTIO_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "textio/line_end.h"

namespace quorle_cut {

// How many bytes a file stream reads or writes at a time.
constexpr std::size_t kFileBlock = 256 * 1024;

// A reader places each read so that an address and the file offset read
// into it agree modulo this. What it keeps between reads (the start of a
// long keyword, which may be many MiB) is then moved by a multiple of it,
// which the processor's block copy does much faster than a move by any
// other distance: the cut of one long line with a 64 MiB keyword takes a
// fifth less time so (bench/run.sh). Elsewhere it made no difference.
constexpr std::size_t kCopyAlign = 64;

// How far past `at` a copy from file offset `offset` should begin so that
// the two are in step.
std::size_t in_step(const char* at, std::uint64_t offset);

// Why a file may not be read or written, in words for a message, such as
// "it is the input file"; none when it may.
using refusal = std::optional<std::string>;

// Takes one failure message, e.g. "cannot open 'in.txt': No such file or
// directory", for the user.
using report_fn = std::function<void(const std::string& message)>;

// A name in quotes for a message: 'in.txt'. The control bytes 0x00 to 0x1F
// and 0x7F are shown as \t, \n, \r or \xHH, so that a name cannot move the
// cursor of a terminal or split the message's line; every other byte stands
// as it is. Of a name longer than kMostShown bytes only the first are shown,
// and its length after the quotes: 'aaa...a'... (104857600 bytes).
constexpr std::size_t kMostShown = 1000;
std::string quote_name(std::string_view name);

// "cannot <verb> <label>: <reason>", the one shape of a failure message.
std::string failure(const char* verb, const std::string& label,
                    const std::string& reason);

// "out of memory while reading <label>", or "out of memory" when `label`
// is empty: a value, an answer or the text held for the keyword needed more
// memory than the system grants.
std::string out_of_memory(const std::string& label);

}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_TEXTIO_H_
