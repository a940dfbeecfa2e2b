// What the text streams share: the file block size, the read alignment and
// the wording of messages.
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

// A read is placed so that address and file offset agree modulo this: what
// is kept between reads then moves by a multiple of it, a fifth faster.
constexpr std::size_t kCopyAlign = 64;

// How far past `at` a read from `offset` begins to be in step.
std::size_t in_step(const char* at, std::uint64_t offset);

// Why a file may not be read or written, for a message; none when it may.
using refusal = std::optional<std::string>;

// Where a run's messages go, one line each.
using report_fn = std::function<void(const std::string& message)>;

// 'in.txt': control bytes show as \t, \n, \r or \xHH, so that a name cannot
// move a terminal's cursor or split the line; of a longer name the first
// kMostShown bytes show, then its length: 'aaa...a'... (104857600 bytes).
constexpr std::size_t kMostShown = 1000;
std::string quote_name(std::string_view name);

// "cannot <verb> <label>: <reason>", the one shape of a failure message.
std::string failure(const char* verb, const std::string& label,
                    const std::string& reason);

}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_TEXTIO_H_
