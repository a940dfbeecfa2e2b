#include "textio/memory_platform.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

namespace quorle_cut {
namespace {

constexpr char kNoSpace[] = "No space left on device";

os_error missing() {
  os_error error;
  error.reason = "No such file or directory";
  error.not_found = true;
  return error;
}

constexpr std::size_t kNever = static_cast<std::size_t>(-1);

std::size_t find_or_never(const std::map<std::string, std::size_t>& faults,
                          const std::string& name) {
  auto fault = faults.find(name);
  return fault == faults.end() ? kNever : fault->second;
}

// Hands out the bytes of a string, at most `chunk` at a time; fails after
// `limit` bytes, or throws std::bad_alloc after `memory_limit`. Each read
// that `chunk` cuts short counts in *short_reads.
class string_source : public byte_source {
 public:
  string_source(const std::string* data, std::size_t chunk, std::size_t limit,
                std::size_t memory_limit, std::size_t* short_reads)
      : data_(data),
        chunk_(chunk),
        limit_(std::min(limit, memory_limit)),
        memory_limit_(memory_limit),
        short_reads_(short_reads) {}
  bool read(char* data, std::size_t size, std::size_t* got,
            os_error* error) override {
    if (pos_ >= limit_ && pos_ < data_->size()) {
      if (pos_ >= memory_limit_) throw std::bad_alloc();
      *got = 0;
      error->reason = "Input/output error";
      return false;
    }
    std::size_t left =
        std::min(data_->size() - pos_, std::max(limit_, pos_) - pos_);
    std::size_t n = std::min({size, chunk_, left});
    if (n < std::min(size, left)) ++*short_reads_;
    std::memcpy(data, data_->data() + pos_, n);
    pos_ += n;
    *got = n;
    return true;
  }

 private:
  const std::string* data_;
  std::size_t chunk_;
  std::size_t limit_;
  std::size_t memory_limit_;
  std::size_t* short_reads_;
  std::size_t pos_ = 0;
};

class memory_input : public input_file {
 public:
  memory_input(std::string data, std::size_t chunk, std::size_t limit,
               std::size_t memory_limit, std::size_t* short_reads, file_id id)
      : data_(std::move(data)),
        source_(&data_, chunk, limit, memory_limit, short_reads),
        id_(id) {}
  bool read(char* data, std::size_t size, std::size_t* got,
            os_error* error) override {
    return source_.read(data, size, got, error);
  }
  file_id id() const override { return id_; }

 private:
  std::string data_;  // a snapshot taken at the open
  string_source source_;
  file_id id_;
};

// Appends to a string until `limit` bytes are in it in all.
bool append_limited(std::string* out, const char* data, std::size_t size,
                    std::size_t limit, os_error* error) {
  std::size_t room = limit > out->size() ? limit - out->size() : 0;
  out->append(data, std::min(size, room));
  if (size <= room) return true;
  error->reason = kNoSpace;
  return false;
}

// Fails its close with `close_reason` when that is not empty.
class memory_output : public output_file {
 public:
  memory_output(std::string* data, std::size_t limit, std::string close_reason)
      : data_(data), limit_(limit), close_reason_(std::move(close_reason)) {}
  bool write(const char* data, std::size_t size, os_error* error) override {
    return append_limited(data_, data, size, limit_, error);
  }
  bool close(os_error* error) override {
    if (close_reason_.empty()) return true;
    error->reason = close_reason_;
    return false;
  }

 private:
  std::string* data_;
  std::size_t limit_;
  std::string close_reason_;
};

}  // namespace

class memory_platform::stdin_source : public string_source {
 public:
  using string_source::string_source;
};

class memory_platform::stdout_sink : public byte_sink {
 public:
  explicit stdout_sink(memory_platform* owner) : owner_(owner) {}
  bool write(const char* data, std::size_t size, os_error* error) override {
    return append_limited(&owner_->standard_output_data, data, size,
                          owner_->standard_output_limit, error);
  }

 private:
  memory_platform* owner_;
};

memory_platform::memory_platform() : stdout_(new stdout_sink(this)) {}
memory_platform::~memory_platform() = default;

std::string memory_platform::resolve(const std::string& name) const {
  auto alias = same_file.find(name);
  return alias == same_file.end() ? name : alias->second;
}

file_id memory_platform::id_of(const std::string& name) const {
  file_id id;
  id.volume = 1;
  id.index = std::hash<std::string>()(resolve(name));
  return id;
}

std::unique_ptr<input_file> memory_platform::open_read(const std::string& name,
                                                       os_error* error) {
  auto fault = open_fails.find(name);
  if (fault != open_fails.end()) {
    error->reason = fault->second;
    return nullptr;
  }
  auto file = files.find(resolve(name));
  if (file == files.end()) {
    *error = missing();
    return nullptr;
  }
  return std::make_unique<memory_input>(
      file->second, read_chunk, find_or_never(read_fails_after, name),
      find_or_never(memory_fails_after, name), &short_reads, id_of(name));
}

std::unique_ptr<output_file> memory_platform::create(const std::string& name,
                                                     const kept_files& keep,
                                                     os_error* error) {
  created.push_back(name);
  auto fault = create_fails.find(name);
  if (fault != create_fails.end()) {
    error->reason = fault->second;
    return nullptr;
  }
  const std::string* reason = files.count(resolve(name)) != 0
                                  ? kept_reason(keep, id_of(name))
                                  : nullptr;
  if (reason != nullptr) {
    error->reason = *reason;
    return nullptr;
  }
  std::string& data = files[resolve(name)];
  data.clear();
  auto close_fault = close_fails.find(name);
  return std::make_unique<memory_output>(
      &data, find_or_never(write_limit, name),
      close_fault == close_fails.end() ? std::string() : close_fault->second);
}

bool memory_platform::identify(const std::string& name, file_id* id) {
  if (files.count(resolve(name)) == 0) return false;
  *id = id_of(name);
  return true;
}

byte_source& memory_platform::standard_input() {
  if (stdin_ == nullptr) {
    stdin_ = std::make_unique<stdin_source>(
        &standard_input_data, read_chunk, standard_input_fails_after,
        standard_input_memory_fails_after, &short_reads);
  }
  return *stdin_;
}

byte_sink& memory_platform::standard_output() { return *stdout_; }

}  // namespace quorle_cut
