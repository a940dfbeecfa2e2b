// Writing a DOS text file, or standard output, in text mode: every LF goes
// out as CR LF (or as set_line_end says); nothing else is changed or added.
#ifndef QUORLE_CUT_TEXTIO_TEXT_WRITER_H_
#define QUORLE_CUT_TEXTIO_TEXT_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "textio/platform.h"
#include "textio/textio.h"

namespace quorle_cut {

// Why open_write of `name` fails, or would, as `error` tells it: a FIFO that
// nothing reads, "there is no folder 'html'" where the folder of `name` is
// missing, or the system's reason.
std::string why_not_created(platform& os, const std::string& name,
                            const os_error& error);

// Whether the file that an open found may be written over.
using file_check = std::function<refusal(const file_facts& found)>;

// Bytes reach the system when the buffer fills, on flush() and on close().
// After the open or a write fails, writes are ignored; error() tells the first.
class text_writer {
 public:
  explicit text_writer(std::size_t capacity = kFileBlock);
  ~text_writer();

  // Creates the named file, or empties it; when `check` refuses what the open
  // found, the file is left as it was, and the open fails with its reason.
  // What the writer was open on is closed first, its failure not kept.
  void open(platform& os, const std::string& name,
            const file_check& check = nullptr);
  // Writes to a sink the caller owns and keeps alive; closes first as open().
  void attach(byte_sink& sink, const std::string& label) {
    start_anew(label);
    sink_ = &sink;
  }
  // Writes nothing, and counts the bytes it would write, until the next
  // open() or attach(); closes first as open().
  void count_only(const std::string& label) {
    start_anew(label);
    counting_ = true;
  }
  // Flushes at the end of every write_text (for prompts on a console).
  void set_flush_each_write(bool on) { flush_each_write_ = on; }
  // What every LF goes out as: CR LF unless set.
  void set_line_end(std::string_view line_end) { line_end_ = line_end; }
  // Where write_names_line sends its lines, as characters (a Windows console).
  void set_names_sink(byte_sink* characters) { names_sink_ = characters; }

  void write_text(std::string_view text);
  // Writes text read with line_ends::kAsRead without its line ends: the piece
  // bodies. `text` keeps to block_end(); a CR at its end is written.
  void write_joined(std::string_view text);
  void write_number(std::int64_t value) { write_text(std::to_string(value)); }
  // A line end, then a flush.
  void end_line();
  // A line that carries names: write_text and end_line, or, with a names
  // sink, the bytes buffered sent and then the line and its end to that sink.
  void write_names_line(std::string_view line);
  // Sends the buffered bytes, whatever flags are set; false on a failure.
  bool flush();
  // Flushes and closes the file, whatever flags are set.
  void close();

  bool failed() const { return failed_; }
  const stream_failure& error() const { return error_; }
  // The bytes count_only() counted; close() keeps them.
  std::uint64_t counted() const { return counted_; }

 private:
  // Closes what the writer is open on and clears its state for `label`.
  void start_anew(const std::string& label);
  void put(const char* data, std::size_t size);
  // A failure sets failed.
  bool send(byte_sink* sink, const char* data, std::size_t size);
  void fail(const char* verb, const std::string& reason);

  std::vector<char> buffer_;  // as many bytes as the writer holds
  std::size_t size_ = 0;      // bytes buffered, buffer_[0, size_)
  std::unique_ptr<output_file> file_;
  byte_sink* sink_ = nullptr;
  byte_sink* names_sink_ = nullptr;
  std::string label_;
  std::string_view line_end_ = kCrLf;
  bool flush_each_write_ = false;
  bool counting_ = false;
  std::uint64_t counted_ = 0;
  bool failed_ = false;
  stream_failure error_;
};

}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_TEXT_WRITER_H_
