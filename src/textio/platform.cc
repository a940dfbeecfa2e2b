#include "textio/platform.h"

#include "textio/textio.h"

namespace quorle_cut {
namespace {

// False, with the reason, for a name no system is given: a NUL byte would
// end it early; to write, a last folder separator names a folder, of which no
// open makes a file whatever is there (each system words that its own way).
bool fits_system(const std::string& name, bool writing, os_error* error) {
  std::string reason;
  if (name.find('\0') != std::string::npos) {
    reason = "the name holds a NUL byte";
  } else if (writing && !name.empty() &&
             folder_of(name).size() == name.size()) {
    reason = "the name ends in " + quote_name(name.substr(name.size() - 1));
  }
  if (reason.empty()) return true;
  *error = os_error{reason};
  return false;
}

}  // namespace

std::unique_ptr<input_file> platform::open_read(const std::string& name,
                                                os_error* error) {
  if (!fits_system(name, false, error)) return nullptr;
  return system_open_read(name.c_str(), error);
}

std::unique_ptr<output_file> platform::open_write(const std::string& name,
                                                  file_facts* facts,
                                                  os_error* error) {
  if (!fits_system(name, true, error)) return nullptr;
  *facts = file_facts();
  return system_open_write(name.c_str(), facts, error);
}

look_up_answer platform::look_up(const std::string& name, file_facts* facts,
                                 os_error* error, bool access) {
  if (!fits_system(name, true, error)) return look_up_answer::kFailed;
  *facts = file_facts();
  return system_look_up(name.c_str(), facts, error, access);
}

}  // namespace quorle_cut
