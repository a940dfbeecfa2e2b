#include "textio/platform.h"

#include "textio/native.h"

namespace quorle_cut {
namespace {

bool fits_system(const std::string& name, os_error* error) {
  if (name.find('\0') == std::string::npos) return true;
  error->reason = kNulInName;
  error->not_found = false;
  return false;
}

class system_file : public input_file, public output_file {
 public:
  system_file(native::handle h, const file_facts& facts)
      : handle_(h), facts_(facts) {}
  ~system_file() override {
    os_error ignored;
    if (handle_ != native::kNoHandle) native::close(handle_, &ignored);
  }
  system_file(const system_file&) = delete;
  system_file& operator=(const system_file&) = delete;

  bool read(char* data, std::size_t size, std::size_t* got,
            os_error* error) override {
    return native::read(handle_, data, size, got, error);
  }
  bool write(const char* data, std::size_t size, os_error* error) override {
    return native::write(handle_, data, size, error);
  }
  file_id id() const override { return facts_.id; }
  bool stamp(file_stamp* now) override {
    return facts_.kind == file_kind::kFile && native::stamp_now(handle_, now);
  }
  bool truncate(os_error* error) override {
    return native::truncate(handle_, error);
  }
  bool close(os_error* error) override {
    native::handle h = handle_;
    handle_ = native::kNoHandle;
    return native::close(h, error);
  }

 private:
  native::handle handle_;
  file_facts facts_;  // at the open
};

// The handle is looked up at each use: a process started without the stream
// reads or writes an invalid handle, which fails like any other call.
class system_stream : public byte_source, public byte_sink {
 public:
  explicit system_stream(standard_stream which) : which_(which) {}
  bool read(char* data, std::size_t size, std::size_t* got,
            os_error* error) override {
    return native::read(native::standard(which_), data, size, got, error);
  }
  bool write(const char* data, std::size_t size, os_error* error) override {
    return native::write(native::standard(which_), data, size, error);
  }

 private:
  standard_stream which_;
};

// A standard stream on a console of characters.
class console_stream : public byte_source, public byte_sink {
 public:
  explicit console_stream(standard_stream which) : which_(which) {}
  bool read(char* data, std::size_t size, std::size_t* got,
            os_error* error) override {
    return native::read_console_utf8(native::standard(which_), data, size, got,
                                     error);
  }
  bool write(const char* data, std::size_t size, os_error* error) override {
    return native::write_console(native::standard(which_), data, size, error);
  }

 private:
  standard_stream which_;
};

class system_platform : public platform {
 public:
  byte_source& standard_input() override { return stdin_; }
  byte_sink& standard_output() override { return stdout_; }
  bool standard_stream_facts(standard_stream which,
                             file_facts* facts) override {
    *facts = file_facts();
    return native::standard_facts(which, facts);
  }
  byte_source* console_input() override {
    return console(standard_stream::kInput);
  }
  byte_sink* console_output(standard_stream which) override {
    return console(which);
  }
  bool to_code_page(const std::string& utf8, std::string* bytes) override {
    return native::to_code_page(utf8, bytes);
  }
  unsigned code_page() override { return native::code_page(); }
  void use_utf8_names(bool on) override { native::use_utf8_names(on); }

 protected:
  std::unique_ptr<input_file> system_open_read(const char* name,
                                               os_error* error) override {
    file_facts facts;
    native::handle h = native::open_read(name, &facts, error);
    if (h == native::kNoHandle) return nullptr;
    return std::make_unique<system_file>(h, facts);
  }
  std::unique_ptr<output_file> system_open_write(const char* name,
                                                 file_facts* facts,
                                                 os_error* error) override {
    native::handle h = native::open_write(name, facts, error);
    if (h == native::kNoHandle) return nullptr;
    return std::make_unique<system_file>(h, *facts);
  }
  bool system_look_up(const char* name, file_facts* facts, os_error* error,
                      bool access) override {
    return native::look_up(name, facts, error, access);
  }
  bool system_remove(const char* name, os_error* error) override {
    return native::remove(name, error);
  }

 private:
  console_stream* console(standard_stream which) {
    return native::is_character_console(which)
               ? &consoles_[static_cast<int>(which)]
               : nullptr;
  }

  system_stream stdin_{standard_stream::kInput};
  system_stream stdout_{standard_stream::kOutput};
  console_stream consoles_[3] = {console_stream(standard_stream::kInput),
                                 console_stream(standard_stream::kOutput),
                                 console_stream(standard_stream::kError)};
};

}  // namespace

std::unique_ptr<input_file> platform::open_read(const std::string& name,
                                                os_error* error) {
  if (!fits_system(name, error)) return nullptr;
  return system_open_read(name.c_str(), error);
}

std::unique_ptr<output_file> platform::open_write(const std::string& name,
                                                  file_facts* facts,
                                                  os_error* error) {
  if (!fits_system(name, error)) return nullptr;
  *facts = file_facts();
  return system_open_write(name.c_str(), facts, error);
}

bool platform::look_up(const std::string& name, file_facts* facts,
                       os_error* error, bool access) {
  if (!fits_system(name, error)) return false;
  *facts = file_facts();
  return system_look_up(name.c_str(), facts, error, access);
}

bool platform::remove(const std::string& name, os_error* error) {
  return fits_system(name, error) && system_remove(name.c_str(), error);
}

platform& native_platform() {
  static system_platform the_platform;
  return the_platform;
}

}  // namespace quorle_cut
