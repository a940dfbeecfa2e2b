#include "textio/text_reader.h"

#include <algorithm>
#include <cstring>

namespace quorle_cut {

// A read is placed so that address and file offset agree modulo this: what
// is kept between reads then moves by a multiple of it, a fifth faster.
constexpr std::size_t kCopyAlign = 64;

// A block of 0 becomes 1, since a read of no bytes gets none and would pass for the end of the
// input.
text_reader::text_reader(std::size_t block, line_ends mode, std::size_t kept)
    : block_(std::max<std::size_t>(block, 1)), mode_(mode), kept_(kept) {}

void text_reader::open(platform& os, const std::string& name) {
  label_ = quote_name(name);
  os_error error;
  file_ = os.open_read(name, &error);
  if (file_ == nullptr) {
    failed_ = true;
    not_found_ = error.not_found;
    error_ = {
        "open", label_,
        error.reason.empty() && error.folder ? "it is a folder" : error.reason};
    return;
  }
  id_ = file_->id();
  source_ = file_.get();
  // A growing file is cut as it was opened; a /proc file, of size 0, whole.
  file_stamp now;
  if (!file_->stamp(&now)) return;
  opened_ = now;
  if (opened_.size > 0) size_ = opened_.size;
}

// Another program that truncated, rewrote or appended to a regular file
// while it was read is told, as the system's stamp of the file shows it.
void text_reader::check_unchanged() {
  file_stamp now;
  if (file_ == nullptr || !file_->stamp(&now) || now == opened_ ||
      !error_.empty()) {
    return;
  }
  error_ = {"read", label_,
            "it changed while it was read (" + std::to_string(opened_.size) +
                " bytes when opened, " + std::to_string(offset_) + " read)"};
}

// A regular file tells by its size how many bytes follow the Ctrl-Z; other
// input only whether some came in the same read.
void text_reader::note_ctrl_z(std::uint64_t at, std::uint64_t seen_after) {
  file_stamp now;
  ctrl_z_counted_ = file_ != nullptr && file_->stamp(&now);
  ctrl_z_at_ = at;
  ctrl_z_after_ = std::max(seen_after, ctrl_z_counted_ && opened_.size > at
                                           ? opened_.size - at - 1
                                           : 0);
}

std::string text_reader::ctrl_z_note(std::string_view used) const {
  if (ctrl_z_after_ == 0) return "";
  const std::string rest =
      !ctrl_z_counted_ ? "the rest is"
      : ctrl_z_after_ == 1
          ? "the byte after it is"
          : "the " + std::to_string(ctrl_z_after_) + " bytes after it are";
  return label_ + " ends at a Ctrl-Z at byte " + std::to_string(ctrl_z_at_) +
         "; " + rest + " not " + std::string(used);
}

void text_reader::forget_end() {
  input_over_ = false;
  at_end_ = false;
  failed_ = false;
}

bool text_reader::more() {
  if (read_more()) return true;
  at_end_ = true;
  return false;
}

std::string_view text_reader::peek(std::size_t count) {
  while (view().size() < count && read_more()) {
  }
  return view().substr(0, count);
}

bool text_reader::read_more() {
  if (source_ == nullptr || input_over_) return false;
  for (;;) {
    const std::size_t size = make_room();
    std::size_t start = end_;
    std::size_t raw = start;
    if (pending_cr_) {
      buffer_[raw++] = kCr;
      pending_cr_ = false;
    }
    std::size_t got = 0;
    os_error error;
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(size, size_ - offset_));
    if (want > 0 && !source_->read(buffer_.data() + raw, want, &got, &error)) {
      if (error_.empty()) error_ = {"read", label_, error.reason};
      input_over_ = true;
    } else if (got == 0) {
      input_over_ = true;
      check_unchanged();
    }
    offset_ += got;
    std::size_t raw_end = raw + got;
    const void* ctrl_z = std::memchr(buffer_.data() + raw, kCtrlZ, got);
    if (ctrl_z != nullptr) {
      raw_end = static_cast<std::size_t>(static_cast<const char*>(ctrl_z) -
                                         buffer_.data());
      input_over_ = true;
      note_ctrl_z(offset_ - got + (raw_end - raw), got - (raw_end - raw) - 1);
    }
    // A CR that ends the bytes read waits for the next read, which shows
    // whether an LF follows it.
    const std::string_view got_text(buffer_.data() + start, raw_end - start);
    if (block_end(got_text, got_text.size(), !input_over_) < got_text.size()) {
      pending_cr_ = true;
      --raw_end;
    }
    end_ = mode_ == line_ends::kTranslate ? translate(start, raw_end) : raw_end;
    if (end_ > start) return true;
    if (input_over_) return false;
  }
}

std::size_t text_reader::make_room() {
  std::size_t keep = end_ - begin_;
  std::size_t lead = keep + (pending_cr_ ? 1 : 0);
  std::size_t size = read_size(keep);
  if (buffer_.size() < lead + kCopyAlign + size) {
    // At first room for a block kept and a read; once more are kept, room
    // for the most at once, so that the buffer is grown and copied once.
    std::size_t first = std::min(kept_, block_) + 1 + kCopyAlign + block_;
    std::size_t most = kept_ + 1 + kCopyAlign + read_size(kept_);
    buffer_.resize(
        std::max(lead + kCopyAlign + size, buffer_.empty() ? first : most));
  }
  const std::size_t begin = static_cast<std::size_t>(
      (offset_ - reinterpret_cast<std::uintptr_t>(buffer_.data() + lead)) %
      kCopyAlign);
  if (begin != begin_) {
    std::memmove(buffer_.data() + begin, buffer_.data() + begin_, keep);
    begin_ = begin;
    end_ = begin + keep;
  }
  return size;
}

std::size_t text_reader::read_size(std::size_t keep) const {
  return std::max(block_, 2 * keep);
}

std::size_t text_reader::translate(std::size_t from, std::size_t to) {
  char* b = buffer_.data();
  std::size_t out = from;
  std::size_t in = from;
  // out never passes in, so no unread byte is overwritten. "a\r\r\nb" keeps its first CR, turns
  // the pair into LF, moves b from 4 to 3 and returns 4. A CR at to - 1 counts as lone, which is
  // right only because read_more holds it back while more may come.
  while (in < to) {
    const void* found = std::memchr(b + in, kCr, to - in);
    std::size_t cr =
        found == nullptr
            ? to
            : static_cast<std::size_t>(static_cast<const char*>(found) - b);
    if (out != in) std::memmove(b + out, b + in, cr - in);
    out += cr - in;
    if (cr == to) break;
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
  for (;;) {
    if (begin_ == end_ && !more()) {
      if (text->empty()) failed_ = true;
      return;
    }
    std::string_view v = view();
    // A miss gives npos, the largest size_t, so min takes the whole view and the loop reads on.
    std::size_t stop = std::min(v.find(delimiter), v.size());
    text->append(v.data(), stop);
    consume(stop);
    if (stop < v.size()) return;
  }
}

void text_reader::read_char() {
  if (any_flag() || (begin_ == end_ && !more())) {
    failed_ = true;
    return;
  }
  consume(1);
}

}  // namespace quorle_cut
