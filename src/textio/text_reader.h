// Reading a DOS text file, or standard input, in text mode: CR LF comes out
// as LF, a lone CR as it is, and the input ends at the first Ctrl-Z.
#ifndef QUORLE_CUT_TEXTIO_TEXT_READER_H_
#define QUORLE_CUT_TEXTIO_TEXT_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "textio/platform.h"
#include "textio/textio.h"

namespace quorle_cut {

enum class line_ends {
  kTranslate,  // text mode: CR LF comes out as LF
  kAsRead,     // as in the file, in blocks that keep to block_end()
};

// at_end is set at the end of the input, failed once the open failed or a
// read took nothing; a read error is an end, and error() keeps the first.
class text_reader {
 public:
  // A read takes `block` characters, or twice what a caller left in view(),
  // so that moving them costs at most half a copy of a read. The buffer grows
  // at once for `kept`, the most a caller leaves.
  explicit text_reader(std::size_t block = kFileBlock,
                       line_ends mode = line_ends::kTranslate,
                       std::size_t kept = 0);

  // A failure to open, a missing file included, sets failed.
  void open(platform& os, const std::string& name);
  // Reads from a source the caller keeps alive, e.g. standard input.
  void attach(byte_source& source, const std::string& label) {
    source_ = &source;
    label_ = label;
  }

  // Reads the characters before the next `delimiter`, which stays in the
  // input. Meeting the end sets at_end, and failed too when no character was
  // taken; with a flag already set, sets failed and leaves *text empty.
  void read_until(std::string* text, char delimiter);
  // Discards one character; failed as read_until.
  void read_char();

  // For scanning in blocks: the characters read and not yet taken.
  std::string_view view() const {
    return std::string_view(buffer_.data() + begin_, end_ - begin_);
  }
  void consume(std::size_t count) { begin_ += count; }
  // Reads more onto the end of view(); false, with at_end set, at the end.
  bool more();
  // Up to `count` characters not yet taken, read as needed; sets no flag.
  std::string_view peek(std::size_t count);
  // Lets a console be read again after an end of input was typed.
  void forget_end();

  bool at_end() const { return at_end_; }
  bool failed() const { return failed_; }
  bool not_found() const { return not_found_; }
  const file_id& id() const { return id_; }
  // Bytes read from the file or the source so far.
  std::uint64_t bytes_read() const { return offset_; }
  // The size of a regular file as it was opened; 0 for another, or where
  // the file tells none (in /proc).
  std::uint64_t opened_size() const { return opened_.size; }
  // For a message: 'in.txt', standard input.
  const std::string& label() const { return label_; }
  // The name as messages show it from now on, where the form of names
  // changed since the open.
  void relabel(const std::string& label) { label_ = label; }
  const stream_failure& error() const { return error_; }
  // Where a Ctrl-Z ended the input before its last byte, a warning that
  // says so and that what follows it is not `used` ("cut", "read"): "'in.txt'
  // ends at a Ctrl-Z at byte 7; the 8 bytes after it are not cut". Empty
  // where none did.
  std::string ctrl_z_note(std::string_view used) const;

 private:
  bool any_flag() const { return at_end_ || failed_; }
  bool read_more();  // more() without setting at_end
  void check_unchanged();
  void note_ctrl_z(std::uint64_t at, std::uint64_t seen_after);
  // Turns CR LF into LF in buffer_[from, to) and returns where it ends.
  std::size_t translate(std::size_t from, std::size_t to);
  // Moves the characters not taken and makes room after them for a read in
  // step with its file offset; returns the read's size.
  std::size_t make_room();
  std::size_t read_size(std::size_t keep) const;

  std::size_t block_;
  line_ends mode_;
  std::size_t kept_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // view() is buffer_[begin_, end_)
  std::size_t end_ = 0;
  bool pending_cr_ = false;   // a CR ended the last read; its LF may follow
  std::uint64_t offset_ = 0;  // bytes read from the source so far
  std::uint64_t size_ = UINT64_MAX;  // the most it reads
  file_stamp opened_;
  bool input_over_ = false;  // no more bytes come from the source
  std::unique_ptr<input_file> file_;
  byte_source* source_ = nullptr;
  std::string label_;
  file_id id_;
  bool at_end_ = false;
  bool failed_ = false;
  bool not_found_ = false;
  stream_failure error_;
  std::uint64_t ctrl_z_at_ = 0;
  std::uint64_t ctrl_z_after_ = 0;  // the bytes after it; 0 where none noted
  bool ctrl_z_counted_ = false;     // by the file's size, not by a read
};

}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_TEXT_READER_H_
