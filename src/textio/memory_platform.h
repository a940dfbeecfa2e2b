// A platform held in memory, for tests: files are strings in a map, and
// faults are set as data (a refused open or create, a write taken only in
// part, a close that fails, a read error after some bytes, reads that hand
// out less than asked, memory that runs out while reading).
#ifndef QUORLE_CUT_TEXTIO_MEMORY_PLATFORM_H_
#define QUORLE_CUT_TEXTIO_MEMORY_PLATFORM_H_

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "textio/platform.h"

namespace quorle_cut {

class memory_platform : public platform {
 public:
  memory_platform();
  ~memory_platform() override;

  // The files, by name. Names are compared as they are spelled, except where
  // `same_file` makes one name another spelling of a file.
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> same_file;  // alias -> name

  // Faults, by file name. A file whose close fails keeps the bytes written.
  std::map<std::string, std::string> open_fails;    // name -> reason
  std::map<std::string, std::string> create_fails;  // name -> reason
  std::map<std::string, std::string> close_fails;   // name -> reason
  std::map<std::string, std::size_t> write_limit;   // bytes taken in all
  std::map<std::string, std::size_t> read_fails_after;  // bytes read first
  // Once this many bytes are read, the next read needs more memory than
  // there is: it throws std::bad_alloc, as an allocation would.
  std::map<std::string, std::size_t> memory_fails_after;

  // Most bytes that one read hands out, for any source.
  std::size_t read_chunk = static_cast<std::size_t>(-1);
  // How many reads read_chunk cut short: reads that handed out less than
  // asked while the input went on. A test that sets read_chunk checks it, so
  // that it knows its short reads happened.
  std::size_t short_reads = 0;

  std::string standard_input_data;
  bool standard_input_console = false;
  // The same faults for standard input.
  std::size_t standard_input_fails_after = static_cast<std::size_t>(-1);
  std::size_t standard_input_memory_fails_after = static_cast<std::size_t>(-1);
  std::string standard_output_data;
  bool standard_output_console = false;
  // Standard output takes this many bytes in all, then fails.
  std::size_t standard_output_limit = static_cast<std::size_t>(-1);

  // Every name that create() was asked for, in order.
  std::vector<std::string> created;

  std::unique_ptr<input_file> open_read(const std::string& name,
                                        os_error* error) override;
  std::unique_ptr<output_file> create(const std::string& name,
                                      const kept_files& keep,
                                      os_error* error) override;
  bool identify(const std::string& name, file_id* id) override;
  byte_source& standard_input() override;
  byte_sink& standard_output() override;
  bool standard_input_is_console() override {
    return standard_input_console;
  }
  bool standard_output_is_console() override {
    return standard_output_console;
  }

 private:
  std::string resolve(const std::string& name) const;
  file_id id_of(const std::string& name) const;

  class stdin_source;
  class stdout_sink;
  std::unique_ptr<stdin_source> stdin_;
  std::unique_ptr<stdout_sink> stdout_;
};

}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_MEMORY_PLATFORM_H_
