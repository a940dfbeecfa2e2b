// The floor under a cut: copies one file to another in 256 KiB reads and
// writes, as the cut makes them, doing to each block only the stages named,
// so that each stage's cost shows beside the plain copy and beside the tool:
//   pass_probe copy|join|ctrl_z_join|search_join IN OUT [PIECE]
//   copy         read and write, nothing more
//   join         each block joined (its line ends dropped) into a buffer of
//                its own that is written when full, as the cut's writer does
//   ctrl_z_join  a scan of each block for a Ctrl-Z before the join, as the
//                reader makes it
//   search_join  that, and a search of each block for Chapter, as the cut
//                makes it where no keyword is found
// With PIECE, a new file (OUT0001, OUT0002, ...) every PIECE bytes read, made
// as the cut makes a piece's file: what making the pieces costs. What it
// writes is not checked (a CR LF split between two reads keeps its CR).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "split/search.h"
#include "textio/join.h"
#include "textio/platform.h"
#include "textio/textio.h"

namespace {

using quorle_cut::kFileBlock;

[[noreturn]] void die(const char* what, const std::string& name,
                      const std::string& reason) {
  std::fprintf(stderr, "pass_probe: cannot %s '%s': %s\n", what, name.c_str(),
               reason.c_str());
  std::exit(1);
}

enum class stage { kCopy, kJoin, kCtrlZJoin, kSearchJoin };

bool stage_of(const std::string& name, stage* s) {
  static const struct {
    const char* name;
    stage value;
  } kStages[] = {{"copy", stage::kCopy},
                 {"join", stage::kJoin},
                 {"ctrl_z_join", stage::kCtrlZJoin},
                 {"search_join", stage::kSearchJoin}};
  for (const auto& known : kStages) {
    if (name == known.name) {
      *s = known.value;
      return true;
    }
  }
  return false;
}

// A file written in whole blocks from a buffer of its own.
class output {
 public:
  output(quorle_cut::platform& os, char* buffer) : os_(os), buffer_(buffer) {}
  ~output() { close(); }

  void open(const std::string& name) {
    close();
    name_ = name;
    quorle_cut::os_error error;
    quorle_cut::file_facts facts;
    file_ = os_.open_write(name, &facts, &error);
    // Emptied only when it holds bytes, as the cut's writer does: on ext4 a
    // file emptied and written again is flushed to the disk when closed.
    if (file_ == nullptr || (facts.size != 0 && !file_->truncate(&error))) {
      die("create", name, error.reason);
    }
  }
  void write(const char* data, std::size_t size) {
    quorle_cut::os_error error;
    if (!file_->write(data, size, &error)) die("write", name_, error.reason);
  }
  // The block joined into the buffer, which is written whenever it is full;
  // a CR LF that does not fit waits for the next turn, as in the writer.
  void write_joined(const char* data, std::size_t size) {
    while (size > 0) {
      if (size_ == kFileBlock) flush();
      std::size_t take = quorle_cut::block_end(
          {data, size}, std::min(size, kFileBlock - size_), false);
      if (take == 0) take = quorle_cut::kCrLf.size();
      size_ += quorle_cut::copy_joined(data, take, buffer_ + size_);
      data += take;
      size -= take;
    }
  }
  void close() {
    if (file_ == nullptr) return;
    flush();
    quorle_cut::os_error error;
    if (!file_->close(&error)) die("close", name_, error.reason);
    file_.reset();
  }

 private:
  void flush() {
    write(buffer_, size_);
    size_ = 0;
  }

  quorle_cut::platform& os_;
  char* const buffer_;
  std::size_t size_ = 0;
  std::string name_;
  std::unique_ptr<quorle_cut::output_file> file_;
};

}  // namespace

int main(int argc, char** argv) {
  stage what = stage::kCopy;
  char* end = nullptr;
  const unsigned long long piece =
      argc == 5 ? std::strtoull(argv[4], &end, 10) : 0;
  if (argc < 4 || argc > 5 || !stage_of(argv[1], &what) ||
      (argc == 5 && (*end != '\0' || piece == 0))) {
    std::fprintf(stderr,
                 "usage: pass_probe copy|join|ctrl_z_join|search_join IN OUT "
                 "[PIECE]\n");
    return 2;
  }
  const std::string in_name = argv[2];
  const std::string out_name = argv[3];
  quorle_cut::platform& os = quorle_cut::native_platform();
  quorle_cut::os_error error;
  std::unique_ptr<quorle_cut::input_file> in = os.open_read(in_name, &error);
  if (in == nullptr) die("open", in_name, error.reason);
  // Each buffer on pages of its own.
  constexpr std::size_t kPage = 4096;
  std::vector<char> memory(2 * kFileBlock + 2 * kPage);
  char* const block =
      memory.data() +
      (kPage - reinterpret_cast<std::uintptr_t>(memory.data()) % kPage);
  output out(os, block + kFileBlock + kPage);
  out.open(out_name);
  const quorle_cut::keyword_finder finder("Chapter");
  std::size_t found = 0;
  unsigned long long since_piece = 0;
  int pieces = 0;
  for (;;) {
    std::size_t got = 0;
    if (!in->read(block, kFileBlock, &got, &error)) {
      die("read", in_name, error.reason);
    }
    if (got == 0) break;
    if (piece != 0 && (since_piece += got) > piece) {
      since_piece -= piece;
      char number[16];
      std::snprintf(number, sizeof number, "%04d", ++pieces);
      out.open(out_name + number);
    }
    if (what == stage::kCopy) {
      out.write(block, got);
      continue;
    }
    if (what != stage::kJoin &&
        std::memchr(block, quorle_cut::kCtrlZ, got) != nullptr) {
      ++found;
    }
    if (what == stage::kSearchJoin &&
        finder.find({block, got}) != std::string_view::npos) {
      ++found;
    }
    out.write_joined(block, got);
  }
  out.close();
  // Keeps the scans from being left out; the count itself means nothing.
  return found == SIZE_MAX ? 3 : 0;
}
