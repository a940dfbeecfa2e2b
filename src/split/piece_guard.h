// Which files the pieces of a run may be written into, decided in one place
// from what the system tells of the file a piece's name leads to. A piece
// never empties a file the run must keep (the settings file, the input, a
// standard stream that is a file), never goes into a device that Windows
// keeps a name for, and never overwrites another piece of the same run.
#ifndef QUORLE_CUT_SPLIT_PIECE_GUARD_H_
#define QUORLE_CUT_SPLIT_PIECE_GUARD_H_

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "textio/platform.h"

namespace quorle_cut {

class piece_guard {
 public:
  // `name_of` gives the name of piece N; `os` looks up the names of earlier
  // pieces when that is needed.
  piece_guard(platform& os, std::function<std::string(std::int64_t)> name_of);

  // No piece may go into the file `id`: one that would is refused with
  // `reason`, such as "it is the input file".
  void keep(const file_id& id, std::string reason);

  // Why piece `number` may not go into `found`, what its name leads to; ""
  // when it may, and from then on the piece counts as written there.
  //
  // Only a name that is a link, or a file with other hard links, can lead
  // one piece into the file of another; so pieces are remembered only once
  // such a name is met (the names of the earlier pieces are looked up then),
  // and an ordinary run remembers none.
  std::string admit(std::int64_t number, const file_facts& found);

 private:
  platform& os_;
  std::function<std::string(std::int64_t)> name_of_;
  std::vector<std::pair<file_id, std::string>> kept_;
  bool remembering_ = false;
  // The file of each piece, and the first piece written into it.
  std::unordered_map<file_id, std::int64_t, file_id_hash> pieces_;
};

}  // namespace quorle_cut

#endif  // QUORLE_CUT_SPLIT_PIECE_GUARD_H_
