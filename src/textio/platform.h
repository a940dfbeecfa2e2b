// The operating system as the program sees it: files opened for reading,
// files created for writing, standard input and output, and whether they
// are a console. Abstract so that tests can run on an in-memory version
// that injects faults; the real one lives in one file per platform.
#ifndef QUORLE_CUT_TEXTIO_PLATFORM_H_
#define QUORLE_CUT_TEXTIO_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorle_cut {

// What tells two names of one file apart from names of two files.
struct file_id {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const file_id& other) const {
    return volume == other.volume && index == other.index;
  }
};

// A file that no create may empty, and the reason a refused create gives:
// "it is the input file".
struct kept_file {
  file_id id;
  std::string reason;
};
using kept_files = std::vector<kept_file>;

// Why `id` must be kept, or nullptr when it is none of `keep`.
inline const std::string* kept_reason(const kept_files& keep,
                                      const file_id& id) {
  for (const kept_file& k : keep) {
    if (k.id == id) return &k.reason;
  }
  return nullptr;
}

// Why an operation failed, in the system's words.
struct os_error {
  std::string reason;
  bool not_found = false;  // the file or a folder on its path does not exist
};

// Raw bytes coming in: an opened file or standard input.
class byte_source {
 public:
  virtual ~byte_source() = default;
  // Reads at most `size` bytes into `data` and stores their count in *got,
  // 0 at the end of the input. Returns false on an error.
  virtual bool read(char* data, std::size_t size, std::size_t* got,
                    os_error* error) = 0;
};

// Raw bytes going out: a created file or standard output.
class byte_sink {
 public:
  virtual ~byte_sink() = default;
  // Writes all `size` bytes, or returns false with the reason.
  virtual bool write(const char* data, std::size_t size, os_error* error) = 0;
};

class input_file : public byte_source {
 public:
  virtual file_id id() const = 0;
};

class output_file : public byte_sink {
 public:
  // Closes the file; the destructor closes it too, silently.
  virtual bool close(os_error* error) = 0;
};

class platform {
 public:
  virtual ~platform() = default;

  // Opens an existing file for reading, leaving other processes free to read
  // and write it. A folder cannot be opened. nullptr on failure.
  virtual std::unique_ptr<input_file> open_read(const std::string& name,
                                                os_error* error) = 0;

  // Creates `name` as an ordinary file, or empties it if it exists; but a
  // file of `keep` (however the name spells it) is left untouched and the
  // create fails with its reason. A file whose open would wait (a FIFO
  // without a reader) is not waited for: the create fails. nullptr on
  // failure.
  virtual std::unique_ptr<output_file> create(const std::string& name,
                                              const kept_files& keep,
                                              os_error* error) = 0;

  // The identity of the file that `name` names, found without reading it,
  // so that a file that cannot be read can still be kept. False when the
  // name names no file.
  virtual bool identify(const std::string& name, file_id* id) = 0;

  virtual byte_source& standard_input() = 0;
  virtual byte_sink& standard_output() = 0;
  virtual bool standard_input_is_console() = 0;
  virtual bool standard_output_is_console() = 0;
};

// The platform of the running process: POSIX or Win32, whichever was built.
platform& native_platform();

}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_PLATFORM_H_
