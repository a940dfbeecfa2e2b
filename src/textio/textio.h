// Text streams over DOS text files and the console: CR LF outside, LF
// inside, Ctrl-Z as the end of a file. Every stream carries the flags
// at_end, failed and bad; a caller learns of a failure by testing them, and
// error() names the first failure in words fit for the user.
#ifndef QUORLE_CUT_TEXTIO_TEXTIO_H_
#define QUORLE_CUT_TEXTIO_TEXTIO_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "textio/platform.h"

namespace quorle_cut {

constexpr char kLf = '\n';
constexpr char kCr = '\r';
constexpr char kCtrlZ = '\x1a';

// How many bytes a file stream reads or writes at a time.
constexpr std::size_t kFileBlock = 256 * 1024;

// Buffers are placed so that an address and the file offset it is copied
// to or from agree modulo this: some processors copy several times faster
// so, and the system's copy between the file cache and the program is much
// of a run's cost.
constexpr std::size_t kCopyAlign = 64;

// Takes one failure message, e.g. "cannot open 'in.txt': No such file or
// directory", for the user.
using report_fn = std::function<void(const std::string& message)>;

// What a text_reader hands out for a line end of the file.
enum class line_ends {
  kTranslate,  // text mode: CR LF comes out as LF
  kAsRead,     // CR LF or LF, as in the file; a block never ends between a
               // CR and its LF
};

// Reads a file, or standard input, in text mode: CR LF comes out as LF, a
// lone CR as it is, and the input ends at the first Ctrl-Z. A read error
// counts as the end of the input and is kept in error(). With
// line_ends::kAsRead the line ends are left for the caller to handle, which
// spares a pass over the text.
class text_reader {
 public:
  explicit text_reader(std::size_t block = kFileBlock,
                       line_ends mode = line_ends::kTranslate);

  // Opens an existing file; a failure (a missing file included) sets failed.
  void open(platform& os, const std::string& name);
  // Reads from a source the caller owns and keeps alive, e.g. standard input.
  void attach(byte_source& source, const std::string& label);
  void close();

  // Reads the characters before the next `delimiter` (which stays in the
  // input) into *text. Meeting the end sets at_end, and failed too when no
  // character was taken. With a flag already set: failed, and *text empty.
  void read_until(std::string* text, char delimiter);
  // Takes one character, which is discarded.
  void read_char();

  // For scanning in blocks: the characters read and not yet taken.
  std::string_view view() const {
    return std::string_view(buffer_.data() + begin_, end_ - begin_);
  }
  void consume(std::size_t count) { begin_ += count; }
  // Reads more characters onto the end of view(). Returns false, with
  // at_end set, when the input is exhausted.
  bool more();
  // Lets a console be read again after an end of input was typed.
  void forget_end();

  bool at_end() const { return at_end_; }
  bool failed() const { return failed_; }
  bool bad() const { return bad_; }
  bool not_found() const { return not_found_; }
  const file_id& id() const { return id_; }
  const std::string& error() const { return error_; }

 private:
  bool any_flag() const { return at_end_ || failed_ || bad_; }
  // Turns CR LF into LF in [from, to) of the buffer, in place, and returns
  // where the text ends.
  std::size_t translate(std::size_t from, std::size_t to);
  // Moves the characters not taken yet, and makes room for a block after
  // them, so that the block lands in step with its offset in the file.
  void make_room();

  std::size_t block_;
  line_ends mode_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // view() is buffer_[begin_, end_)
  std::size_t end_ = 0;
  bool pending_cr_ = false;  // a CR ended the last read; its LF may follow
  std::uint64_t offset_ = 0;  // bytes read from the source so far
  bool input_over_ = false;  // no more bytes come from the source
  std::unique_ptr<input_file> file_;
  byte_source* source_ = nullptr;
  std::string label_;
  file_id id_;
  bool at_end_ = false;
  bool failed_ = false;
  bool bad_ = false;
  bool not_found_ = false;
  std::string error_;
};

// Writes a file, or standard output, in text mode: every LF goes out as
// CR LF; nothing else is changed or added. Bytes are buffered and reach the
// system when the buffer fills, on flush() and on close().
class text_writer {
 public:
  explicit text_writer(std::size_t capacity = kFileBlock);
  ~text_writer();

  // Creates or empties the named file; but the file `keep`, when given, is
  // never touched: the open fails. A failure sets failed and no file is
  // made; the writer can be opened again once closed.
  void open(platform& os, const std::string& name,
            const file_id* keep = nullptr);
  // Writes to a sink the caller owns and keeps alive, e.g. standard output.
  void attach(byte_sink& sink, const std::string& label);
  // Flushes at the end of every write_text (for prompts on a console).
  void set_flush_each_write(bool on) { flush_each_write_ = on; }

  void write_text(std::string_view text);
  // Writes text that holds no LF, unchanged; the piece bodies.
  void write_plain(std::string_view text);
  // Writes text read with line_ends::kAsRead without its line ends (LF, or
  // CR LF), so that its lines follow one another with nothing between them.
  // A CR at the end of `text` is written: `text` must not end between a CR
  // and its LF.
  void write_joined(std::string_view text);
  void write_number(std::int64_t value);
  // A line end, then a flush.
  void end_line();
  // Hands the buffered bytes to the system, whatever flags are set.
  void flush();
  // Flushes and closes the file, whatever flags are set.
  void close();

  bool failed() const { return failed_; }
  bool bad() const { return bad_; }
  const std::string& error() const { return error_; }

 private:
  bool any_flag() const { return failed_ || bad_; }
  void put(const char* data, std::size_t size);
  // Sends the buffered bytes and empties the buffer; false on a failure.
  bool drain();
  // Sends bytes to the system; a failure sets failed and bad.
  bool send(const char* data, std::size_t size);
  void fail(const char* verb, const os_error& error);

  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;  // capacity_ + kCopyAlign bytes
  std::size_t start_ = 0;  // the buffered bytes are buffer_[start_, +size_)
  std::size_t size_ = 0;
  std::uint64_t written_ = 0;  // bytes handed to the system since the open
  std::unique_ptr<output_file> file_;
  byte_sink* sink_ = nullptr;
  std::string label_;
  bool flush_each_write_ = false;
  bool failed_ = false;
  bool bad_ = false;
  std::string error_;
};

// The console streams of the process: console_out for the messages,
// prompt_out and read_word for the prompts. Both writers go straight to
// standard output, each through its own buffer.
class console {
 public:
  explicit console(platform& os);

  text_writer console_out;
  text_writer prompt_out;

  // Skips white space on standard input and reads the next word into
  // *field; leaves *field alone when the input ends first. On a console an
  // end of input does not stick: the next call reads again.
  void read_word(std::string* field);

  // What the process does at exit: writes out console_out, then prompt_out,
  // and reports if standard output did not take them.
  void finish(const report_fn& report);

 private:
  bool input_is_console_;
  text_reader input_;
};

}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_TEXTIO_H_
