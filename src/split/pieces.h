// Where the pieces of a run go: how their failures are told (piece_failures)
// and where they are made (piece_sink): into files that the guard allows, or
// counted for a dry run.
#ifndef QUORLE_CUT_SPLIT_PIECES_H_
#define QUORLE_CUT_SPLIT_PIECES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "split/guard.h"
#include "textio/platform.h"
#include "textio/text_writer.h"
#include "textio/textio.h"

namespace quorle_cut {

// Tells the failures of the pieces. Failures alike in verb and reason (a
// missing folder, a full disk), the file a reason quotes aside, are told
// kToldAlike times, then counted; finish() tells the counts in the order the
// failures first came.
class piece_failures {
 public:
  static constexpr std::int64_t kToldAlike = 10;

  explicit piece_failures(const report_fn& report) : report_(report) {}

  // Tells a piece's failure, or counts it with those alike.
  void add(const stream_failure& failed);
  // Tells the counts of those folded.
  void finish();
  // How many pieces failed: one for each failure added.
  std::int64_t pieces() const { return pieces_; }

 private:
  struct alike {
    std::string verb;
    std::string reason;  // as first told, or naming no piece
    std::int64_t met = 0;
    std::string last;  // the label of the last piece counted
  };

  const report_fn& report_;
  std::vector<alike> alike_;
  std::unordered_map<std::string, std::size_t> index_;
  std::int64_t pieces_ = 0;
};

// Files under the names of the pieces after the last one.
struct left_over {
  std::int64_t count = 0;
  std::string first, last;  // their names
};

// Makes the pieces one by one, begin() then end(): into files where the guard
// allows it, or with `preview` set (a dry run) only counted, a line each:
//   'chapter0001.txt': 49 bytes, replaces a file of 980 bytes
class piece_sink {
 public:
  piece_sink(platform& os, piece_guard& guard, piece_failures& failures,
             text_writer* preview)
      : os_(os), guard_(guard), failures_(failures), preview_(preview) {}

  void begin(std::int64_t number, const std::string& name, text_writer& piece);
  void end(text_writer& piece);

  // The files left under the names of piece `next` and on, walked while each
  // is a file or a link to nothing and not the name before under another
  // name: none a piece's file or one the run keeps. A dry run lists them, and
  // each name that a piece is written through.
  left_over find_left_over(std::int64_t next, const piece_namer& name_of);

 private:
  // A line of the dry run's list; nothing in a run.
  void list(const std::string& line);

  platform& os_;
  piece_guard& guard_;
  piece_failures& failures_;
  text_writer* preview_;
  std::int64_t number_ = 0;  // of the piece begun
  std::string shown_;        // its name quoted, as the system makes it
  std::string where_;        // ", new", ", into a FIFO", ...
  stream_failure foreseen_;  // a dry run's, where its open would fail
  // The pieces of the run whose file could not be made, in order.
  std::vector<std::int64_t> not_made_;
};

}  // namespace quorle_cut

#endif  // QUORLE_CUT_SPLIT_PIECES_H_
