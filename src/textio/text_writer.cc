/*
 * Gathers output in a buffer and hands it to a sink, writing line_end_ for each LF that passes
 * through write_text(). An output begins with open() or start_anew(), and flush() and close()
 * empty the buffer through send(). The first failure stays in error_ and sets failed_, after which
 * put() drops what it is given until start_anew() clears the flag. While counting_ is set, put()
 * and write_joined() only add sizes to counted_.
 */
#include "textio/text_writer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "textio/join.h"

namespace quorle_cut {

namespace {

// "there is no folder 'html'" where the folder of `name` is missing.
refusal missing_folder(platform& os, const std::string& name) {
  const std::string folder = folder_of(name);
  // For an empty folder the size less one wraps to the largest value, which substr clamps.
  const std::string shown = folder.substr(0, folder.size() - 1);  // "" stays
  file_facts facts;
  os_error error;
  if (shown.empty() ||
      os.look_up(shown, &facts, &error) != look_up_answer::kWouldCreate) {
    return std::nullopt;
  }
  return "there is no folder " + quote_name(shown);
}

}  // namespace

std::string why_not_created(platform& os, const std::string& name,
                            const os_error& error) {
  if (error.no_reader) return "it is a FIFO that nothing reads";
  if (error.not_found) return missing_folder(os, name).value_or(error.reason);
  return error.reason;
}

text_writer::text_writer(std::size_t capacity)
    : buffer_(std::max<std::size_t>(capacity, 1)) {}

text_writer::~text_writer() { close(); }

void text_writer::open(platform& os, const std::string& name,
                       const file_check& check) {
  start_anew(quote_name(name));
  os_error error;
  file_facts found;
  file_ = os.open_write(name, &found, &error);
  // A socket or a name Windows takes for a device opens for no one, but the
  // check may know why better.
  refusal refused;
  if (check && (file_ != nullptr || found.kind != file_kind::kFile)) {
    refused = check(found);
  }
  if (!refused && file_ == nullptr) refused = why_not_created(os, name, error);
  // This follows the check so that a file it refuses is not emptied here. With no refusal file_ is
  // not null, as the line above turns a failed open into one.
  if (!refused && found.kind == file_kind::kFile && found.size != 0 &&
      !file_->truncate(&error)) {
    refused = error.reason;
  }
  if (refused) {
    file_.reset();
    fail("create", *refused);
    return;
  }
  sink_ = file_.get();
}

void text_writer::start_anew(const std::string& label) {
  // The old output closes before the fields are reset, so its buffered bytes reach its own sink
  // under its own label.
  if (sink_ != nullptr) close();
  label_ = label;
  failed_ = false;
  error_ = stream_failure();
  size_ = 0;
  counting_ = false;
  counted_ = 0;
}

void text_writer::fail(const char* verb, const std::string& reason) {
  failed_ = true;
  if (error_.empty()) error_ = {verb, label_, reason};
}

bool text_writer::send(byte_sink* sink, const char* data, std::size_t size) {
  if (sink == nullptr || size == 0) return sink != nullptr;
  os_error error;
  if (sink->write(data, size, &error)) return true;
  fail("write", error.reason);
  return false;
}

bool text_writer::flush() {
  // size_ is zero before the write starts, so bytes that failed are not sent again by close().
  return send(sink_, buffer_.data(), std::exchange(size_, 0));
}

void text_writer::put(const char* data, std::size_t size) {
  if (failed_) return;
  if (counting_) {
    counted_ += size;
    return;
  }
  // With a capacity of 8 and 5 bytes held, 3 more fit, 4 cause a flush and are then stored, and 8
  // go straight to the sink after the flush.
  if (size > buffer_.size() - size_) {
    if (!flush()) return;
    if (size >= buffer_.size()) {
      send(sink_, data, size);
      return;
    }
  }
  std::memcpy(buffer_.data() + size_, data, size);
  size_ += size;
}

void text_writer::write_text(std::string_view text) {
  for (std::size_t lf; (lf = text.find(kLf)) != std::string_view::npos;) {
    put(text.data(), lf);
    put(line_end_.data(), line_end_.size());
    text.remove_prefix(lf + 1);
  }
  put(text.data(), text.size());
  if (flush_each_write_) flush();
}

void text_writer::write_joined(std::string_view text) {
  if (failed_) return;
  if (counting_) {
    counted_ += joined_size(text);
    return;
  }
  while (!text.empty()) {
    if (size_ == buffer_.size() && !flush()) return;
    // A CR LF that does not fit is left for the next turn, or, where it
    // comes first, taken whole: it writes nothing.
    std::size_t take =
        block_end(text, std::min(text.size(), buffer_.size() - size_), false);
    // With 3 bytes free, "ab\r\n" gives 2 and then 0 for the CR LF; without this step the loop
    // would never advance.
    if (take == 0) take = kCrLf.size();
    size_ += copy_joined(text.data(), take, buffer_.data() + size_);
    text.remove_prefix(take);
  }
}

void text_writer::end_line() {
  write_text("\n");
  flush();
}

void text_writer::write_names_line(std::string_view line) {
  if (names_sink_ == nullptr) {
    write_text(line);
    end_line();
  } else if (!failed_ && flush()) {
    // The flush above puts earlier text out before the name.
    const std::string text = std::string(line).append(line_end_);
    send(names_sink_, text.data(), text.size());
  }
}

// A second call finds no file and an empty buffer, so the destructor may follow an explicit
// close().
void text_writer::close() {
  flush();
  if (file_ != nullptr) {
    os_error error;
    if (!file_->close(&error)) fail("close", error.reason);
    file_.reset();
  }
  sink_ = nullptr;
}

}  // namespace quorle_cut
