// Where the pieces of a run go: which files they may be written into
// (piece_guard, the one place that decides it), how their failures are told
// (piece_failures), and where they are made (piece_sink): into files, or,
// for a dry run, into a count of their bytes and a line each on the console.
#ifndef QUORLE_CUT_SPLIT_PIECES_H_
#define QUORLE_CUT_SPLIT_PIECES_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "settings/settings.h"
#include "textio/platform.h"
#include "textio/text_writer.h"
#include "textio/textio.h"

namespace quorle_cut {

// Gives the name of piece N.
using piece_namer = std::function<std::string(std::int64_t number)>;

// Decides from what the system tells of a file whether the run may read it
// or write a piece into it. A piece never empties a file the run must keep
// (the settings file, the input, a standard stream that is a file), never
// goes into a device that Windows keeps a name for, and never overwrites
// another piece of the same run; the input is never the standard input that
// gave the answers.
class piece_guard {
 public:
  // `os` tells what the run's files are, and looks up the names of earlier
  // pieces when that is needed.
  piece_guard(platform& os, piece_namer name_of);

  // Learns the files of the run to keep from the system: the settings file,
  // standard output and error where they are files, and standard input
  // where it gave the answers (the settings did not come from the file).
  void keep_run_files(const settings_origin& origin);

  // Whether the input, opened as `id`, may be cut; from then on it is kept.
  refusal admit_input(const file_id& id);

  // Whether piece `number` may go into `found`, what its name leads to;
  // from then on the piece counts as written there.
  //
  // Only a name that is a link, or a file with other hard links, can lead
  // one piece into the file of another; so pieces are remembered only once
  // such a name is met (the names of the earlier pieces are looked up then),
  // and an ordinary run remembers none.
  refusal admit(std::int64_t number, const file_facts& found);

 private:
  struct kept_file {
    file_id id;
    const char* reason;
  };
  void keep(const file_id& id, const char* reason);

  platform& os_;
  piece_namer name_of_;
  std::vector<kept_file> kept_;
  std::optional<file_id> answers_;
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

  void tell(const stream_failure& failed);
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
// the writer that begin() readies, and end() finishes it. Into files, each
// created or emptied where the guard allows it; or, for a dry run, with
// `preview` set, nothing is created or written: each piece's bytes are
// counted, and a line on `preview` tells its name, its size and where the
// run would write it, from what its name leads to now:
//   'chapter0001.txt': 49 bytes, replaces a file of 980 bytes
// A piece that the run would refuse ends in ", would fail", and the reason
// is told as the run tells it.
class piece_sink {
 public:
  piece_sink(platform& os, piece_guard& guard, piece_failures& failures,
             text_writer* preview)
      : os_(os), guard_(guard), failures_(failures), preview_(preview) {}

  void begin(std::int64_t number, const std::string& name, text_writer& piece);
  void end(text_writer& piece);

  // For a dry run, a line for each file named as the pieces after the last
  // one, from piece `next` on, for as long as such files (regular files, not
  // a FIFO or a device) follow one another: the run would leave them in
  // place.
  void list_left_over(std::int64_t next, const piece_namer& name_of);

 private:
  // Takes every byte and keeps only their count.
  class byte_counter : public byte_sink {
   public:
    bool write(const char*, std::size_t size, os_error*) override {
      bytes += size;
      return true;
    }
    std::uint64_t bytes = 0;
  };

  // A line of the dry run.
  void tell(const std::string& line);

  platform& os_;
  piece_guard& guard_;
  piece_failures& failures_;
  text_writer* preview_;
  byte_counter counted_;
  std::string label_;  // the piece's name, quoted
  std::string where_;  // ", new", ", into a FIFO", ...
  refusal refused_;    // why the run would fail to create it
};

}  // namespace quorle_cut

#endif  // QUORLE_CUT_SPLIT_PIECES_H_
