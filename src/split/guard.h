// Which files the pieces of a run may be written into: never a file the run
// keeps (the input, the settings file, redirected standard streams), a device
// on Windows (by its name or its handle), or the file of another piece of the
// run.
#ifndef QUORLE_CUT_SPLIT_GUARD_H_
#define QUORLE_CUT_SPLIT_GUARD_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings.h"
#include "textio/platform.h"
#include "textio/textio.h"

namespace quorle_cut {

// How a refusal as the file of an earlier piece ends: "it is 'p0000.txt',
// a piece of this run".
constexpr char kPieceOfThisRun[] = ", a piece of this run";

using piece_namer = std::function<std::string(std::int64_t number)>;

// The one place that decides whether the run may read a file or write a
// piece into it: never into a file the run keeps (keep_run_files, the input),
// a device on Windows, or another piece of the run.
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

}  // namespace quorle_cut

#endif  // QUORLE_CUT_SPLIT_GUARD_H_
