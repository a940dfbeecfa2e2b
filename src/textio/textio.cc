#include "textio/textio.h"

#include <algorithm>
#include <cstring>

#include "textio/join.h"

namespace quorle_cut {
namespace {

constexpr std::size_t kConsoleOutBuffer = 512;
constexpr std::size_t kPromptOutBuffer = 4096;
constexpr std::size_t kStandardInputBlock = 4096;

std::string quoted(const std::string& name) { return "'" + name + "'"; }

std::string failure(const char* verb, const std::string& label,
                    const std::string& reason) {
  return std::string("cannot ") + verb + " " + label + ": " + reason;
}

// A name is handed to the system as a C string, which would end it at a NUL
// byte and so name another file.
bool holds_nul(const std::string& name) {
  return name.find('\0') != std::string::npos;
}

const char kNulInName[] = "the name holds a NUL byte";

// How far past `at` a copy to or from file offset `offset` should begin so
// that the two are in step.
std::size_t in_step(const char* at, std::uint64_t offset) {
  return static_cast<std::size_t>(
      (offset - reinterpret_cast<std::uintptr_t>(at)) % kCopyAlign);
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

// ---- text_reader ----

text_reader::text_reader(std::size_t block, line_ends mode)
    : block_(std::max<std::size_t>(block, 1)), mode_(mode) {}

void text_reader::open(platform& os, const std::string& name) {
  label_ = quoted(name);
  if (holds_nul(name)) {
    failed_ = true;
    error_ = failure("open", label_, kNulInName);
    return;
  }
  os_error error;
  file_ = os.open_read(name, &error);
  if (file_ == nullptr) {
    failed_ = true;
    not_found_ = error.not_found;
    error_ = failure("open", label_, error.reason);
    return;
  }
  id_ = file_->id();
  source_ = file_.get();
}

void text_reader::attach(byte_source& source, const std::string& label) {
  source_ = &source;
  label_ = label;
}

void text_reader::close() {
  source_ = nullptr;
  file_.reset();
}

void text_reader::forget_end() {
  input_over_ = false;
  at_end_ = false;
  failed_ = false;
}

bool text_reader::more() {
  if (source_ == nullptr || input_over_) {
    at_end_ = true;
    return false;
  }
  for (;;) {
    make_room();
    std::size_t start = end_;
    std::size_t raw = start;
    if (pending_cr_) {
      buffer_[raw++] = kCr;
      pending_cr_ = false;
    }
    std::size_t got = 0;
    os_error error;
    if (!source_->read(buffer_.data() + raw, block_, &got, &error)) {
      if (error_.empty()) error_ = failure("read", label_, error.reason);
      input_over_ = true;
    } else if (got == 0) {
      input_over_ = true;
    }
    offset_ += got;
    std::size_t raw_end = raw + got;
    const void* ctrl_z = std::memchr(buffer_.data() + raw, kCtrlZ, got);
    if (ctrl_z != nullptr) {
      raw_end = static_cast<std::size_t>(static_cast<const char*>(ctrl_z) -
                                         buffer_.data());
      input_over_ = true;
    }
    // A CR that ends the bytes read waits for the next read, which shows
    // whether an LF follows it.
    if (raw_end > start && buffer_[raw_end - 1] == kCr && !input_over_) {
      pending_cr_ = true;
      --raw_end;
    }
    end_ = mode_ == line_ends::kTranslate ? translate(start, raw_end) : raw_end;
    if (end_ > start) return true;
    if (input_over_) {
      at_end_ = true;
      return false;
    }
  }
}

void text_reader::make_room() {
  std::size_t keep = end_ - begin_;
  std::size_t lead = keep + (pending_cr_ ? 1 : 0);
  if (buffer_.size() < lead + kCopyAlign + block_) {
    buffer_.resize(lead + kCopyAlign + block_);
  }
  std::size_t begin = in_step(buffer_.data() + lead, offset_);
  if (begin != begin_) {
    std::memmove(buffer_.data() + begin, buffer_.data() + begin_, keep);
    begin_ = begin;
    end_ = begin + keep;
  }
}

std::size_t text_reader::translate(std::size_t from, std::size_t to) {
  char* b = buffer_.data();
  std::size_t out = from;
  std::size_t in = from;
  while (in < to) {
    const void* found = std::memchr(b + in, kCr, to - in);
    std::size_t cr = found == nullptr
                         ? to
                         : static_cast<std::size_t>(
                               static_cast<const char*>(found) - b);
    if (out != in) std::memmove(b + out, b + in, cr - in);
    out += cr - in;
    if (cr == to) break;
    // CR LF becomes LF; any other CR stays.
    bool pair = cr + 1 < to && b[cr + 1] == kLf;
    b[out++] = pair ? kLf : kCr;
    in = cr + (pair ? 2 : 1);
  }
  return out;
}

void text_reader::read_until(std::string* text, char delimiter) {
  text->clear();
  if (any_flag()) {
    failed_ = true;
    return;
  }
  bool took = false;
  for (;;) {
    if (begin_ == end_ && !more()) {
      if (!took) failed_ = true;
      return;
    }
    std::string_view v = view();
    std::size_t stop = std::min(v.find(delimiter), v.size());
    text->append(v.data(), stop);
    consume(stop);
    took = took || stop > 0;
    if (stop < v.size()) return;
  }
}

void text_reader::read_char() {
  if (any_flag()) {
    failed_ = true;
    return;
  }
  if (begin_ == end_ && !more()) {
    failed_ = true;
    return;
  }
  consume(1);
}

// ---- text_writer ----

text_writer::text_writer(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)),
      buffer_(new char[capacity_ + kCopyAlign]),
      start_(in_step(buffer_.get(), 0)) {}

text_writer::~text_writer() { close(); }

void text_writer::open(platform& os, const std::string& name,
                       const file_id* keep) {
  label_ = quoted(name);
  failed_ = false;
  bad_ = false;
  error_.clear();
  size_ = 0;
  written_ = 0;
  start_ = in_step(buffer_.get(), 0);
  if (holds_nul(name)) {
    failed_ = true;
    error_ = failure("create", label_, kNulInName);
    return;
  }
  os_error error;
  file_ = os.create(name, keep, &error);
  if (file_ == nullptr) {
    failed_ = true;
    error_ = failure("create", label_, error.reason);
    return;
  }
  sink_ = file_.get();
}

void text_writer::attach(byte_sink& sink, const std::string& label) {
  sink_ = &sink;
  label_ = label;
}

void text_writer::fail(const char* verb, const os_error& error) {
  failed_ = true;
  if (error_.empty()) error_ = failure(verb, label_, error.reason);
}

bool text_writer::send(const char* data, std::size_t size) {
  if (sink_ == nullptr || size == 0) return sink_ != nullptr;
  os_error error;
  if (sink_->write(data, size, &error)) {
    written_ += size;
    return true;
  }
  fail("write", error);
  bad_ = true;
  return false;
}

bool text_writer::drain() {
  std::size_t buffered = size_;
  size_ = 0;
  bool sent = send(buffer_.get() + start_, buffered);
  start_ = in_step(buffer_.get(), written_);
  return sent;
}

void text_writer::put(const char* data, std::size_t size) {
  if (size <= capacity_ - size_) {
    std::memcpy(buffer_.get() + start_ + size_, data, size);
    size_ += size;
    return;
  }
  if (!drain()) return;
  if (size >= capacity_) {
    send(data, size);
    start_ = in_step(buffer_.get(), written_);
    return;
  }
  std::memcpy(buffer_.get() + start_, data, size);
  size_ = size;
}

void text_writer::write_text(std::string_view text) {
  if (any_flag()) {
    failed_ = true;
    return;
  }
  for (;;) {
    std::size_t lf = text.find(kLf);
    if (lf == std::string_view::npos) break;
    put(text.data(), lf);
    if (bad_) return;
    put("\r\n", 2);
    if (bad_) return;
    text.remove_prefix(lf + 1);
  }
  put(text.data(), text.size());
  if (flush_each_write_) flush();
}

void text_writer::write_plain(std::string_view text) {
  if (any_flag()) {
    failed_ = true;
    return;
  }
  put(text.data(), text.size());
}

void text_writer::write_joined(std::string_view text) {
  if (any_flag()) {
    failed_ = true;
    return;
  }
  while (!text.empty()) {
    if (size_ == capacity_ && !drain()) return;
    std::size_t take = std::min(text.size(), capacity_ - size_);
    // Never part a CR from its LF, which would make the CR a character:
    // take the pair whole (it writes nothing) or leave it for the next turn.
    if (take < text.size() && text[take - 1] == kCr && text[take] == kLf) {
      take = take == 1 ? 2 : take - 1;
    }
    size_ += copy_joined(text.data(), take, buffer_.get() + start_ + size_);
    text.remove_prefix(take);
  }
}

void text_writer::write_number(std::int64_t value) {
  write_text(std::to_string(value));
}

void text_writer::end_line() {
  write_text("\n");
  flush();
}

void text_writer::flush() {
  std::size_t buffered = size_;
  size_ = 0;
  if (buffered == 0 || sink_ == nullptr) return;
  os_error error;
  if (sink_->write(buffer_.get() + start_, buffered, &error)) {
    written_ += buffered;
  } else {
    fail("write", error);
  }
  start_ = in_step(buffer_.get(), written_);
}

void text_writer::close() {
  flush();
  if (file_ != nullptr) {
    os_error error;
    if (!file_->close(&error)) fail("close", error);
    file_.reset();
  }
  sink_ = nullptr;
}

// ---- console ----

console::console(platform& os)
    : console_out(kConsoleOutBuffer),
      prompt_out(kPromptOutBuffer),
      input_is_console_(os.standard_input_is_console()),
      input_(kStandardInputBlock) {
  console_out.attach(os.standard_output(), "standard output");
  prompt_out.attach(os.standard_output(), "standard output");
  prompt_out.set_flush_each_write(os.standard_output_is_console());
  input_.attach(os.standard_input(), "standard input");
}

void console::read_word(std::string* field) {
  if (input_is_console_) input_.forget_end();
  for (;;) {
    std::string_view v = input_.view();
    std::size_t skip = 0;
    while (skip < v.size() && is_space(v[skip])) ++skip;
    input_.consume(skip);
    if (skip < v.size()) break;
    if (!input_.more()) return;
  }
  field->clear();
  for (;;) {
    std::string_view v = input_.view();
    std::size_t len = 0;
    while (len < v.size() && !is_space(v[len])) ++len;
    field->append(v.data(), len);
    input_.consume(len);
    if (len < v.size() || !input_.more()) return;
  }
}

void console::finish(const report_fn& report) {
  console_out.flush();
  prompt_out.flush();
  if (!console_out.error().empty()) {
    report(console_out.error());
  } else if (!prompt_out.error().empty()) {
    report(prompt_out.error());
  }
}

}  // namespace quorle_cut
