// The operating system as the program sees it: files, standard streams and
// the code page; facts only, decided on above it. Tests use one in memory.
#ifndef QUORLE_CUT_TEXTIO_PLATFORM_H_
#define QUORLE_CUT_TEXTIO_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorle_cut {

struct file_id {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const file_id& other) const {
    return volume == other.volume && index == other.index;
  }
};

enum class file_kind {
  kFile,  // a regular file
  kFolder,
  kFifo,    // a FIFO or a pipe
  kDevice,  // such as /dev/null, a terminal or a console
  kSocket,  // a Unix socket, which no open can write to
  kOther,
};

// What Windows takes a name for by its text alone (windows_names.h).
enum class name_form {
  kFile,
  kDevice,      // a name it keeps for a device in every folder: NUL, COM1, ...
  kStream,      // a ':' that is no drive letter's: a file's stream, or a device
  kDevicePath,  // \\.\, \\?\ or \??\ before it: the namespace of devices
};

// What the system tells of a file it opened or looked up.
struct file_facts {
  file_id id;
  file_kind kind = file_kind::kFile;
  std::uint64_t size = 0;   // of a regular file
  bool is_link = false;     // the name is a symbolic link...
  std::string link_target;  // ...holding this
  // Told by look_up only: the identity of the name itself, a symbolic link's
  // own, else the file's; zero where the name leads to nothing and is no link.
  file_id entry;
  // Told by Windows alone: what it takes the name for (a name it never opens
  // unless kFile), and that an open handle is no file on a disk but a device,
  // a console or a pipe (GetFileType).
  name_form form = name_form::kFile;
  bool off_disk = false;
  bool console = false;  // an interactive terminal (a standard stream)
  // Told by look_up only. Why the system would not let the effective user
  // open the file for writing, or make it in its folder; empty if it would.
  std::string write_denied;
  // Where the name leads to nothing: the full path of the file an open would
  // make, after every link and as the system spells it; its id stays zero.
  std::string made_at;
  bool created = false;  // open_write made the file, which was not there
};

// What shows that a regular file changed, as tar compares it: its size and
// its modification and status change times.
struct file_stamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0, changed = 0;
  bool operator==(const file_stamp& o) const {
    return size == o.size && modified == o.modified && changed == o.changed;
  }
};

// Why an operation failed, in the system's words; where it has none that fits
// (Windows refuses a folder as access denied) the reason is empty.
struct os_error {
  std::string reason;
  bool not_found = false;  // the file or a folder on its path does not exist
  bool folder = false;
  bool no_reader = false;  // an open for writing met a FIFO no process reads
};

// Raw bytes coming in: an opened file or standard input.
class byte_source {
 public:
  virtual ~byte_source() = default;
  // Reads at most `size` bytes; *got is 0 at the end. False on an error.
  virtual bool read(char* data, std::size_t size, std::size_t* got,
                    os_error* error) = 0;
};

class byte_sink {
 public:
  virtual ~byte_sink() = default;
  // Writes all `size` bytes, or returns false with the reason.
  virtual bool write(const char* data, std::size_t size, os_error* error) = 0;
};

class input_file : public byte_source {
 public:
  virtual file_id id() const = 0;
  // For a regular file, its stamp as it is now; false for another kind.
  virtual bool stamp(file_stamp* now) = 0;
};

class output_file : public byte_sink {
 public:
  virtual bool truncate(os_error* error) = 0;
  // The destructor closes the file too, silently.
  virtual bool close(os_error* error) = 0;
};

enum class standard_stream { kInput, kOutput, kError };

// What look_up finds at a name, as open_write would meet it.
enum class look_up_answer {
  kExists,       // a file, a device or a FIFO: the facts tell what
  kWouldCreate,  // nothing: the open would make a file (the facts tell where)
  kFailed,       // the open would fail: the error tells why
};

class platform {
 public:
  virtual ~platform() = default;

  // Opens an existing file, not a folder, leaving others free to read and
  // write it. nullptr on failure.
  std::unique_ptr<input_file> open_read(const std::string& name,
                                        os_error* error);

  // Opens `name` for writing, or creates it (facts->created), and tells what
  // it opened; it empties nothing. nullptr on failure, a FIFO without a reader
  // included; facts->kind tells a socket, facts->form a name it never opens.
  std::unique_ptr<output_file> open_write(const std::string& name,
                                          file_facts* facts, os_error* error);

  // What open_write would meet, found without opening or creating anything.
  // A refused access is told in write_denied, unless `access` is false (an
  // existing file that is no link is then one call).
  look_up_answer look_up(const std::string& name, file_facts* facts,
                         os_error* error, bool access = true);

  // The command line, the program's name first: argv's bytes, or on Windows
  // the Unicode text typed as UTF-8 (never the code page's look-alike), names
  // being UTF-8 from then on where an argument is not ASCII.
  virtual std::vector<std::string> arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
  }

  virtual byte_source& standard_input() = 0;
  virtual byte_sink& standard_output() = 0;
  // False when the stream is not open.
  virtual bool standard_stream_facts(standard_stream which,
                                     file_facts* facts) = 0;
  // The process's terminal opened for writing, whatever its standard streams:
  // /dev/tty, or on Windows CONOUT$ written as characters; else nullptr.
  virtual std::unique_ptr<byte_sink> open_terminal() { return nullptr; }

  // Windows' own calls; elsewhere they do nothing. A standard stream that is
  // a console, as characters: what is typed reads as UTF-8, and what is
  // written is taken as names are (UTF-8, or the code page's); else nullptr.
  virtual byte_source* console_input() { return nullptr; }
  virtual byte_sink* console_output(standard_stream) { return nullptr; }
  // UTF-8 text as bytes of the code page; false when a character has none.
  virtual bool to_code_page(const std::string& utf8, std::string* bytes) {
    *bytes = utf8;
    return true;
  }
  // Windows' ANSI code page (1252 or 932 say); 0 elsewhere.
  virtual unsigned code_page() { return 0; }
  // Whether names are UTF-8 from now on, not the code page's (Windows only).
  virtual void use_utf8_names(bool) {}

 protected:
  // As the calls above, on a name without NUL.
  virtual std::unique_ptr<input_file> system_open_read(const char* name,
                                                       os_error* error) = 0;
  virtual std::unique_ptr<output_file> system_open_write(const char* name,
                                                         file_facts* facts,
                                                         os_error* error) = 0;
  virtual look_up_answer system_look_up(const char* name, file_facts* facts,
                                        os_error* error, bool access) = 0;
};

// The platform of the running process: platform_posix.cc or platform_win32.cc.
platform& native_platform();

}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_PLATFORM_H_
