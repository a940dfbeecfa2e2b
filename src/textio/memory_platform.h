// A platform held in memory, for tests: files are strings in a map, what a
// name leads to (a link, a FIFO, a device, another volume) and the faults are
// set as data (a refused open or create, a write taken only in part, a close
// that fails, a read error after some bytes, reads that hand out less than
// asked, memory that runs out while reading).
#ifndef QUORLE_CUT_TEXTIO_MEMORY_PLATFORM_H_
#define QUORLE_CUT_TEXTIO_MEMORY_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "textio/platform.h"

namespace quorle_cut {

class memory_platform : public platform {
 public:
  // No limit, no fault.
  static constexpr std::size_t kNever = static_cast<std::size_t>(-1);

  memory_platform();
  ~memory_platform() override;

  // The files, by name. Names are compared as they are spelled, except where
  // `same_file` makes one name another spelling, or another hard link, of a
  // file, and where `symbolic_links` makes a name a link to another.
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> same_file;       // alias -> name
  std::map<std::string, std::string> symbolic_links;  // link -> target
  // What a name is where it is not a regular file; such a name needs no
  // entry in `files`. Writes to it land in `files` all the same.
  std::map<std::string, file_kind> kinds;
  // Names that Windows takes for no plain file's by their text, as it takes
  // NUL for a device: each leads to a device, whose writes land in `files`.
  std::map<std::string, name_form> name_forms;
  // Handles are told as Windows tells them: what is no regular file or
  // folder is off_disk.
  bool windows_handles = false;
  // A file's identity, by name, where it is not the one made up from its
  // name on volume 1.
  std::map<std::string, file_id> ids;

  // The faults of one name. A file whose close fails keeps the bytes
  // written.
  struct faults {
    std::string open_fails;    // the reason an open for reading fails with
    std::string create_fails;  // the reason an open for writing fails with
    // Why the user may not write the file, or make it (by the name it is, or
    // would be, made as): an open for writing fails with it, look_up tells it.
    std::string write_denied;
    std::string close_fails;                // the reason its close fails with
    std::size_t write_limit = kNever;       // bytes taken in all
    std::size_t read_fails_after = kNever;  // bytes read before a read error
    // Once this many bytes are read, the next read needs more memory than
    // there is: it throws std::bad_alloc, as an allocation would.
    std::size_t memory_fails_after = kNever;
    // The size the open tells where it is not the size of the bytes in
    // `files`, which are the bytes read: a /proc file tells 0.
    std::size_t opened_size = kNever;
    // Another program writes the file while it is read: after the last read
    // the system tells the size in `files`, a change time moved on (none
    // where the volume keeps none: FAT, where Windows tells 0) and a
    // modification time moved by `modified_by`, which `touch -d` may make 0
    // or less.
    bool changed_while_read = false;
    std::int64_t modified_by = 1;
    bool no_change_time = false;
    // Just before this file is created, another program saves the file of
    // this name by a rename (as an editor does): that file gets a new number,
    // and the one it had is freed and given to the file created here.
    std::string saved_by_rename;
    // This name, a hard link of another (same_file), is removed by another
    // program just after the open for writing, before the open file is
    // looked at.
    bool gone_after_open = false;
  };
  std::map<std::string, faults> fault;  // by file name

  // Most bytes that one read hands out, for any source.
  std::size_t read_chunk = kNever;
  // How many reads read_chunk cut short: reads that handed out less than
  // asked while the input went on. A test that sets read_chunk checks it, so
  // that it knows its short reads happened.
  std::size_t short_reads = 0;

  std::string standard_input_data;
  bool standard_input_console = false;
  // The same faults for standard input.
  std::size_t standard_input_fails_after = kNever;
  std::size_t standard_input_memory_fails_after = kNever;
  std::string standard_output_data;
  bool standard_output_console = false;
  // Standard output takes this many bytes in all, then fails.
  std::size_t standard_output_limit = kNever;
  // The name of the file that a standard stream is redirected to, for the
  // facts the platform tells of it; empty for a pipe (standard input) or a
  // terminal. The data itself stays in the strings above.
  std::string standard_input_file;
  std::string standard_output_file;
  std::string standard_error_file;
  // Whether the process runs at a terminal that open_terminal() opens, and
  // the bytes written there.
  bool terminal = false;
  std::string terminal_shown;

  // The consoles take characters, as Windows' do: a console standard input
  // reads standard_input_data as the UTF-8 text typed, and what goes to a
  // console standard output as characters lands, as the UTF-8 of what it
  // shows, in standard_output_characters.
  bool character_consoles = false;
  std::string standard_output_characters;

  // The system's code page (0: none, as on POSIX).
  unsigned system_code_page = 0;
  // Its bytes for characters beyond ASCII, by UTF-8 character (u8"ü" ->
  // "\xFC"); a character not here the code page lacks.
  std::map<std::string, std::string> code_page_bytes;
  // What use_utf8_names() was told last.
  bool utf8_names = false;

  // Every name that open_write() was asked for, in order.
  std::vector<std::string> created;

  byte_source& standard_input() override;
  byte_sink& standard_output() override;
  bool standard_stream_facts(standard_stream which, file_facts* facts) override;
  byte_source* console_input() override;
  byte_sink* console_output(standard_stream which) override;
  std::unique_ptr<byte_sink> open_terminal() override;
  bool to_code_page(const std::string& utf8, std::string* bytes) override;
  unsigned code_page() override { return system_code_page; }
  void use_utf8_names(bool on) override { utf8_names = on; }

 protected:
  std::unique_ptr<input_file> system_open_read(const char* name,
                                               os_error* error) override;
  std::unique_ptr<output_file> system_open_write(const char* name,
                                                 file_facts* facts,
                                                 os_error* error) override;
  look_up_answer system_look_up(const char* name, file_facts* facts,
                                os_error* error, bool access) override;

 private:
  // The name of the file that `name` leads to, through any links.
  std::string resolve(const std::string& name) const;
  bool exists(const std::string& file) const;
  // What `name` leads to, which exists.
  file_facts facts_of(const std::string& name) const;
  // What text in names' form shows as on a console, in UTF-8; bytes the code
  // page lacks show as U+FFFD.
  std::string shown(std::string_view text) const;

  class stdin_source;
  class stdout_sink;
  std::unique_ptr<stdin_source> stdin_;
  std::unique_ptr<stdout_sink> stdout_;
  std::unique_ptr<stdout_sink> stdout_characters_;
};

}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_MEMORY_PLATFORM_H_
