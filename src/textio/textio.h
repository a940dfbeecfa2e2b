// What the text streams share: the file block size and the wording of messages.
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

// Why a file may not be read or written, for a message; none when it may.
using refusal = std::optional<std::string>;

// Where a run's messages go, one line each.
using report_fn = std::function<void(const std::string& message)>;

// How far a run has come through its input.
struct run_progress {
  std::uint64_t read = 0;   // bytes of the input
  std::uint64_t size = 0;   // of the input, where it tells one; else 0
  std::int64_t pieces = 0;  // begun
  bool done = false;        // no more is read: the report comes next
};

// A run's failures, its warnings of likely mistakes (no failure), and how far
// it has come: after each read of the input, and once done before the report.
struct messages {
  report_fn fail;
  report_fn warn = [](const std::string&) {};
  std::function<void(const run_progress&)> progress = [](const auto&) {};
};

// "98.3 MiB of 197.0 MiB read (49%), 12 pieces"; "512 bytes read, 1 piece"
// where the size is not known.
std::string progress_text(const run_progress& at);

// 'in.txt', "What's new" or 'a'\''b"c' as GNU tools quote names, control
// bytes as \t, \n, \r or \xHH (no name moves the cursor or splits the line);
// of a longer name its first 1000 bytes, then 'aaa...a'... (104857600 bytes).
std::string quote_name(std::string_view name);

// The folder part of a name, up to and with its last folder separator ('/',
// on Windows '\\' too): "out/" for "out/p0000.txt", "" for "p0000.txt".
std::string folder_of(const std::string& name);

// "cannot <verb> <label>: <reason>", the one shape of a failure message.
inline std::string failure(const char* verb, const std::string& label,
                           const std::string& reason) {
  return std::string("cannot ") + verb + " " + label + ": " + reason;
}

// The first failure of a stream; empty() when there was none.
struct stream_failure {
  const char* verb = "";  // "open", "read", "create", "write" or "close"
  std::string label;
  std::string reason;
  bool empty() const { return reason.empty(); }
  std::string message() const { return failure(verb, label, reason); }
};

}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_TEXTIO_H_
