// The operating system as the program sees it: files opened for reading,
// files opened for writing, what a name or a standard stream is, and the
// code page. Abstract so that tests can run on an in-memory version that
// injects faults. It only tells facts: what may be done with a file, and how
// a failure is worded, is decided above it.
#ifndef QUORLE_CUT_TEXTIO_PLATFORM_H_
#define QUORLE_CUT_TEXTIO_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quorle_cut {

// What tells two names of one file apart from names of two files.
struct file_id {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const file_id& other) const {
    return volume == other.volume && index == other.index;
  }
};

struct file_id_hash {
  std::size_t operator()(const file_id& id) const {
    return std::hash<std::uint64_t>()(id.index * 0x9E3779B97F4A7C15u ^
                                      id.volume);
  }
};

// What a name leads to.
enum class file_kind {
  kFile,  // a regular file
  kFolder,
  kFifo,    // a FIFO or a pipe
  kDevice,  // a device file, such as /dev/null, a terminal or a console
  kOther,   // anything else, a socket say
};

// What the system tells of a file it opened or looked up.
struct file_facts {
  file_id id;
  file_kind kind = file_kind::kFile;
  std::uint64_t size = 0;   // of a regular file
  std::uint64_t links = 1;  // names the file has on its volume (hard links)
  bool is_link = false;     // the name is a symbolic link...
  std::string link_target;  // ...holding this, as it stands in the link
  // The name is one that the system keeps for a device in every folder
  // (Windows' NUL, AUX, COM1, with any extension).
  bool reserved_name = false;
  bool console = false;  // an interactive terminal (a standard stream)
};

// Why an operation failed, in the system's words; a reason may be empty
// where the system has none that fits (Windows refuses a folder as access
// denied), and then `folder` says what the name is.
struct os_error {
  std::string reason;
  bool not_found = false;  // the file or a folder on its path does not exist
  bool folder = false;     // the name is a folder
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

// Raw bytes going out: an opened file or standard output.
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
  // Cuts the file to no bytes; the open left it as it was.
  virtual bool truncate(os_error* error) = 0;
  // Closes the file; the destructor closes it too, silently.
  virtual bool close(os_error* error) = 0;
};

enum class standard_stream { kInput, kOutput, kError };

// A name reaches the system as a C string, which a NUL byte would end early,
// so that it named another file: the calls that take a name refuse such a
// name with this reason before the system sees it.
constexpr char kNulInName[] = "the name holds a NUL byte";

class platform {
 public:
  virtual ~platform() = default;

  // Opens an existing file for reading, leaving other processes free to read
  // and write it. A folder cannot be opened. nullptr on failure.
  std::unique_ptr<input_file> open_read(const std::string& name,
                                        os_error* error);

  // Opens `name` for writing, creating an ordinary file when there is none,
  // and stores in *facts what it opened. An existing file is left as it was:
  // emptying it is the caller's decision. An open that would wait (a FIFO
  // without a reader) is not waited for: it fails. nullptr on failure.
  std::unique_ptr<output_file> open_write(const std::string& name,
                                          file_facts* facts, os_error* error);

  // What open_write would open under `name`, found without opening or
  // creating anything, and even where the file cannot be read: true with
  // its facts; false with error->not_found when there is nothing under the
  // name but open_write would create a file (facts->is_link tells whether
  // the name is a link to nothing); otherwise false with the reason
  // open_write would fail with.
  bool look_up(const std::string& name, file_facts* facts, os_error* error);

  virtual byte_source& standard_input() = 0;
  virtual byte_sink& standard_output() = 0;
  // What a standard stream is connected to, a console included; false when
  // it is not open.
  virtual bool standard_stream_facts(standard_stream which,
                                     file_facts* facts) = 0;

  // The system's own code page for names and text (Windows' ANSI code page,
  // 1252 or 932 say); 0 where the system has none (POSIX: names are bytes).
  virtual unsigned code_page() = 0;
  // Where the system takes names as Unicode text (Windows), whether names
  // are UTF-8 text from now on, instead of bytes in the system's code page.
  // Elsewhere names are bytes either way.
  virtual void use_utf8_names(bool on) = 0;

 protected:
  virtual std::unique_ptr<input_file> system_open_read(const char* name,
                                                       os_error* error) = 0;
  virtual std::unique_ptr<output_file> system_open_write(const char* name,
                                                         file_facts* facts,
                                                         os_error* error) = 0;
  virtual bool system_look_up(const char* name, file_facts* facts,
                              os_error* error) = 0;
};

// The platform of the running process, written once (platform.cc) over the
// system calls of native.h.
platform& native_platform();

}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_PLATFORM_H_
