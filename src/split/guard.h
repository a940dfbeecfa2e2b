// Which files the pieces of a run may go into: never one the run keeps (the
// input, the settings file, redirected standard streams), a Windows device or
// another piece's file, each piece's remembered in at most 16 bytes.
#ifndef QUORLE_CUT_SPLIT_GUARD_H_
#define QUORLE_CUT_SPLIT_GUARD_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
// piece into it.
class piece_guard {
 public:
  // A hash of bytes under the run's secret seed, as a piece's file is known
  // by: a test's may make every key meet.
  using key_hasher = std::uint64_t (*)(const std::uint64_t seed[2],
                                       std::string_view bytes);
  piece_guard(platform& os, piece_namer name_of,
              key_hasher hash_of = seeded_hash);

  // Learns from the system the files of the run to keep.
  void keep_run_files(const settings_origin& origin);

  // Whether the input, opened as `id`, may be cut; from then on it is kept.
  refusal admit_input(const file_id& id);

  // Whether piece `number` may go into `found`, what its name leads to; from
  // then on the piece counts as written there, unless it is refused. A file
  // this run's open made is the run's own: it is never refused.
  refusal admit(std::int64_t number, const file_facts& found);

  // The piece counted as written where `found` leads, if any, as the piece's
  // name leads there still.
  std::optional<std::int64_t> piece_at(const file_facts& found) const;

  // Whether the run keeps the file `id`: no piece may go into it.
  bool keeps(const file_id& id) const;

  // The key_hasher of a run: each byte mixed in under the seed.
  static std::uint64_t seeded_hash(const std::uint64_t seed[2],
                                   std::string_view bytes);

 private:
  // A file kept by its identity; one known by `name`, not held open, may be
  // gone and its identity given to another, so its name is looked at again
  // before a piece is refused as it.
  struct kept_file {
    file_id id;
    const char* reason;
    const char* name = nullptr;
    bool may_be_input = false;  // the settings file, unread standard input
  };

  // Whether `name` leads where `found` does, as the system tells it now.
  bool leads_to(const std::string& name, const file_facts& found) const;
  // The seeded hash of a file's identity, or of the path a dry run's new
  // piece would be made at; never 0, and two files' keys may meet.
  std::uint64_t key_of(const file_facts& found) const;
  // The slot of the earlier piece under `key` whose name leads where *found
  // does, or the free slot the probing ends at (always, with no `found`).
  std::size_t probe(std::uint64_t key, const file_facts* found) const;
  // Remembers piece `number` under `key`, in the free slot `at`.
  void remember(std::uint32_t number, std::uint64_t key, std::size_t at);

  platform& os_;
  piece_namer name_of_;
  key_hasher hash_of_;
  std::uint64_t seed_[2];  // chosen anew for every run
  std::vector<kept_file> kept_;
  // The key of each piece's file, by the piece's number; 0 where none is
  // remembered (a refused piece, a FIFO, a device): 8 bytes a piece.
  std::deque<std::uint64_t> files_;
  std::size_t remembered_ = 0;  // the keys in files_ that are not 0
  // An index over files_ by linear probing: the numbers of the pieces
  // remembered, at most 3/4 of the slots. It grows by a quarter, freed
  // before it is built anew from files_: 5.3 to 6.7 bytes a piece.
  static constexpr std::uint32_t kNoPiece = ~0u;  // a free slot, no number
  std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(16, kNoPiece);
};

}  // namespace quorle_cut

#endif  // QUORLE_CUT_SPLIT_GUARD_H_
