// Where the pieces of a run go: which files they may be written into
// (piece_guard, the one place that decides it), how their failures are told
// (piece_failures), and the two ways of making them: into files
// (piece_files), or, for a dry run, into a count of their bytes and a line
// each on the console (piece_preview).
#ifndef QUORLE_CUT_SPLIT_PIECES_H_
#define QUORLE_CUT_SPLIT_PIECES_H_

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "textio/platform.h"
#include "textio/text_writer.h"
#include "textio/textio.h"

namespace quorle_cut {

// Gives the name of piece N.
using piece_namer = std::function<std::string(std::int64_t number)>;

// Decides from what the system tells of the file that a piece's name leads
// to whether the piece may go there. A piece never empties a file the run
// must keep (the settings file, the input, a standard stream that is a
// file), never goes into a device that Windows keeps a name for, and never
// overwrites another piece of the same run.
class piece_guard {
 public:
  // `os` looks up the names of earlier pieces when that is needed.
  piece_guard(platform& os, piece_namer name_of);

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
  piece_namer name_of_;
  std::vector<std::pair<file_id, std::string>> kept_;
  bool remembering_ = false;
  // The file of each piece, and the first piece written into it.
  std::unordered_map<file_id, std::int64_t, file_id_hash> pieces_;
};

// Tells the failures of the pieces. The same failure met by piece after
// piece (the same verb and reason: a missing folder, a full disk) is told
// kToldAlike times, then only counted; finish() tells the counts, a line
// each, in the order the failures first came.
class piece_failures {
 public:
  static constexpr std::int64_t kToldAlike = 10;

  explicit piece_failures(const report_fn& report) : report_(report) {}

  // "cannot <verb> <label>: <reason>", of the piece named in `label`.
  void tell(const char* verb, const std::string& label,
            const std::string& reason);
  // The first failure of `piece`, if it met one.
  void tell(const text_writer& piece);
  void finish();

 private:
  struct alike {
    std::string verb;
    std::string reason;
    std::int64_t told = 0;
    std::int64_t more = 0;
    std::string last;  // the label of the last piece counted
  };

  const report_fn& report_;
  std::vector<alike> alike_;
  std::unordered_map<std::string, std::size_t> index_;
};

// Makes the pieces of a run, one after another: the cut writes each into
// the writer that begin() readies, and end() finishes it.
class piece_maker {
 public:
  virtual ~piece_maker() = default;
  virtual void begin(std::int64_t number, const std::string& name,
                     text_writer& piece) = 0;
  virtual void end(text_writer& piece) = 0;
};

// Pieces as files: created, or emptied where the guard allows it.
class piece_files : public piece_maker {
 public:
  piece_files(platform& os, piece_guard& guard, piece_failures& failures)
      : os_(os), guard_(guard), failures_(failures) {}
  void begin(std::int64_t number, const std::string& name,
             text_writer& piece) override;
  void end(text_writer& piece) override;

 private:
  platform& os_;
  piece_guard& guard_;
  piece_failures& failures_;
};

// Takes every byte and keeps only their count: where a dry run writes.
class byte_counter : public byte_sink {
 public:
  bool write(const char*, std::size_t size, os_error*) override {
    bytes += size;
    return true;
  }
  std::uint64_t bytes = 0;
};

// Pieces of a dry run: nothing is created or written. Each piece's bytes
// go to `counter`, and a line on `out` tells its name, its size and where
// the run would write it, from what its name leads to now:
//   'chapter0001.txt': 49 bytes, replaces a file of 980 bytes
// A piece that the run would refuse ends in ", would fail", and the reason
// is told as the run tells it.
class piece_preview : public piece_maker {
 public:
  piece_preview(platform& os, piece_guard& guard, piece_failures& failures,
                text_writer& out, byte_counter& counter)
      : os_(os),
        guard_(guard),
        failures_(failures),
        out_(out),
        counter_(counter) {}
  void begin(std::int64_t number, const std::string& name,
             text_writer& piece) override;
  void end(text_writer& piece) override;

  // A line for each file named as the pieces after the last one, from piece
  // `next` on, for as long as such files (regular files, not a FIFO or a
  // device) follow one another: the run would leave them in place.
  void list_left_over(std::int64_t next, const piece_namer& name_of);

 private:
  platform& os_;
  piece_guard& guard_;
  piece_failures& failures_;
  text_writer& out_;
  byte_counter& counter_;
  std::string label_;    // the piece's name, quoted
  std::string where_;    // ", new", ", into a FIFO", ...
  std::string refusal_;  // why the run would fail to create it
};

}  // namespace quorle_cut

#endif  // QUORLE_CUT_SPLIT_PIECES_H_
