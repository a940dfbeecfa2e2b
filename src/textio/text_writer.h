// Writing a DOS text file, or standard output, in text mode: every LF goes
// out as CR LF; nothing else is changed or added.
#ifndef QUORLE_CUT_TEXTIO_TEXT_WRITER_H_
#define QUORLE_CUT_TEXTIO_TEXT_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "textio/platform.h"
#include "textio/textio.h"

namespace quorle_cut {

// Says why the file that an open found may not be written over, or returns
// "" when it may.
using file_check = std::function<std::string(const file_facts& found)>;

// Bytes are buffered and reach the system when the buffer fills, on flush()
// and on close(). One flag tells a caller what happened: failed, once the
// open failed or the system did not take every byte, or a write was tried
// after that; such writes are ignored. error() keeps the first failure in
// words fit for the user.
class text_writer {
 public:
  explicit text_writer(std::size_t capacity = kFileBlock);
  ~text_writer();

  // Creates the named file, or opens it and empties it; but when `check`
  // refuses what the open found, the file is left as it was and the open
  // fails with the reason `check` gives. A failure sets failed. A writer
  // still open (on a file or an attached sink) closes it first; a failure
  // of that close is not kept, so close() it yourself to learn of one.
  void open(platform& os, const std::string& name,
            const file_check& check = nullptr);
  // Writes to a sink the caller owns and keeps alive, e.g. standard output;
  // what the writer was open on is closed first, as by open().
  void attach(byte_sink& sink, const std::string& label);
  // Flushes at the end of every write_text (for prompts on a console).
  void set_flush_each_write(bool on) { flush_each_write_ = on; }

  void write_text(std::string_view text);
  // Writes text read with line_ends::kAsRead without its line ends (LF, or
  // CR LF), so that its lines follow one another with nothing between them:
  // the piece bodies. A CR at the end of `text` is written: `text` must not
  // end between a CR and its LF.
  void write_joined(std::string_view text);
  void write_number(std::int64_t value);
  // A line end, then a flush.
  void end_line();
  // Hands the buffered bytes to the system, whatever flags are set.
  void flush();
  // Flushes and closes the file, whatever flags are set.
  void close();

  bool failed() const { return failed_; }
  // What the writer writes, for a message: 'p0001.txt', standard output.
  const std::string& label() const { return label_; }
  // The first failure: "cannot create 'p0001.txt': Permission denied", and
  // its two parts without the name, "create" and "Permission denied".
  const std::string& error() const { return error_; }
  const char* error_verb() const { return error_verb_; }
  const std::string& error_reason() const { return error_reason_; }

 private:
  // Closes what the writer is open on and clears its state for `label`.
  void start_anew(const std::string& label);
  void put(const char* data, std::size_t size);
  // Sends the buffered bytes and empties the buffer; false on a failure.
  bool drain();
  // Sends bytes to the system; a failure sets failed.
  bool send(const char* data, std::size_t size);
  void fail(const char* verb, const std::string& reason);

  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;  // capacity_ bytes
  std::size_t size_ = 0;            // bytes buffered, buffer_[0, size_)
  std::unique_ptr<output_file> file_;
  byte_sink* sink_ = nullptr;
  std::string label_;
  bool flush_each_write_ = false;
  bool failed_ = false;
  std::string error_;
  const char* error_verb_ = "";
  std::string error_reason_;
};

}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_TEXT_WRITER_H_
