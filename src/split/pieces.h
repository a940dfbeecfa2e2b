// Where the pieces of a run go: which files they may be written into
// (piece_guard), how their failures are told (piece_failures), and where they
// are made (piece_sink): into files, or counted for a dry run.
#ifndef QUORLE_CUT_SPLIT_PIECES_H_
#define QUORLE_CUT_SPLIT_PIECES_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "settings/settings.h"
#include "textio/platform.h"
#include "textio/text_writer.h"
#include "textio/textio.h"

namespace quorle_cut {

using piece_namer = std::function<std::string(std::int64_t number)>;

// The one place that decides whether the run may read a file or write a
// piece into it: never into a file the run keeps (keep_run_files, the input),
// a device Windows reserves a name for, or another piece of the run.
class piece_guard {
 public:
  // The hash of made_at a dry run knows a new file by; a test's may meet.
  using path_hasher = std::uint64_t (*)(const std::string& path);
  piece_guard(platform& os, piece_namer name_of,
              path_hasher hash_of = hash_path)
      : os_(os), name_of_(std::move(name_of)), hash_of_(hash_of) {}

  // Learns from the system the files of the run to keep.
  void keep_run_files(const settings_origin& origin);

  // Whether the input, opened as `id`, may be cut; from then on it is kept.
  refusal admit_input(const file_id& id);

  // Whether piece `number` may go into `found`, what its name leads to; from
  // then on the piece counts as written there. A file this run's open made
  // is the run's own: it is never refused.
  refusal admit(std::int64_t number, const file_facts& found);

  // The piece counted as written where `found` leads, if any.
  std::optional<std::int64_t> piece_at(const file_facts& found) const;

  // Whether the run keeps the file `id`: no piece may go into it.
  bool keeps(const file_id& id) const;

 private:
  // A file kept by its identity. A file the run holds open keeps its number;
  // one known by name (`name`) may be gone and its number given again, so
  // the name is looked at again before a piece is refused as it.
  struct kept_file {
    file_id id;
    const char* reason;
    const char* name = nullptr;
    bool may_be_input = false;  // the settings file, unread standard input
  };

  // Whether `name` leads where `found` does, as the system tells it now.
  bool leads_to(const std::string& name, const file_facts& found);
  // The piece remembered where `found` leads, `number` where none was; true
  // when it is new.
  std::pair<std::uint32_t*, bool> remember(const file_facts& found,
                                           std::int64_t number);
  static std::uint64_t hash_path(const std::string& path) {
    return std::hash<std::string>()(path);  // 64 bits on 64-bit systems
  }
  // A piece's file by its identity, or by the hash of its made_at.
  file_id key_of(const file_facts& found) const {
    if (found.made_at.empty()) return found.id;
    return {~std::uint64_t{0}, hash_of_(found.made_at)};  // no system's volume
  }
  // The slot of the piece remembered at `key`, or the free one for it.
  std::size_t slot_of(const file_id& key) const;

  platform& os_;
  piece_namer name_of_;
  path_hasher hash_of_;
  std::vector<kept_file> kept_;
  // The file of each piece, by its number; zero where none is remembered.
  std::deque<file_id> files_;
  // The piece at each file, by the hash of its key and linear probing: a
  // power of two slots, 8 or more for each 7 piece numbers; ~20 bytes a piece.
  static constexpr std::uint32_t kNoPiece = ~0u;  // a free slot, no number
  std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(16, kNoPiece);
};

// Tells the failures of the pieces. Failures alike in verb and reason (a
// missing folder, a full disk), the file a reason quotes aside, are told
// kToldAlike times, then counted; finish() tells the counts in the order the
// failures first came, a reason that names an earlier piece in words that
// name none.
class piece_failures {
 public:
  static constexpr std::int64_t kToldAlike = 10;

  explicit piece_failures(const report_fn& report) : report_(report) {}

  // Tells a failure, or counts it with those alike.
  void add(const stream_failure& failed);
  void finish();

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

  // The names of piece `next` and on while each is a file or a link to
  // nothing: what a piece is written into through it is no left-over, nor is
  // a file the run keeps; a name that leads where the one before it did, in
  // the same way, ends them. A dry run lists each.
  left_over find_left_over(std::int64_t next, const piece_namer& name_of);

 private:
  class byte_counter : public byte_sink {
   public:
    bool write(const char*, std::size_t size, os_error*) override {
      bytes += size;
      return true;
    }
    std::uint64_t bytes = 0;
  };

  // A line of the dry run's list; nothing in a run.
  void list(const std::string& line);
  // The piece of this run written into what `found` is, if any.
  std::optional<std::int64_t> piece_in(const file_facts& found) const;

  platform& os_;
  piece_guard& guard_;
  piece_failures& failures_;
  text_writer* preview_;
  byte_counter counted_;
  std::string label_;        // the piece's name, quoted
  std::string shown_;        // the label, and the name the system makes it as
  std::string where_;        // ", new", ", into a FIFO", ...
  refusal refused_;          // why a dry run foresees that its open fails
  std::int64_t number_ = 0;  // of the piece begun
  // The pieces whose file could not be made, in order.
  std::vector<std::int64_t> not_made_;
};

}  // namespace quorle_cut

#endif  // QUORLE_CUT_SPLIT_PIECES_H_
