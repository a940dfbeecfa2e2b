#include "textio/platform.h"

#include "textio/textio.h"

namespace quorle_cut {
namespace {

// A NUL byte would end a name early: the system never sees such a name.
bool fits_system(const std::string& name, os_error* error) {
  if (name.find('\0') == std::string::npos) return true;
  *error = os_error();
  error->reason = "the name holds a NUL byte";
  return false;
}

// A name that ends in a folder separator is a folder's: no open for writing
// makes a file of it, whatever is there, and each system would say so in
// words of its own ("Is a directory" where nothing is).
bool names_a_file(const std::string& name, os_error* error) {
  if (name.empty() || folder_of(name).size() < name.size()) return true;
  *error = os_error();
  error->reason =
      "the name ends in " + quote_name(name.substr(name.size() - 1));
  return false;
}

}  // namespace

std::unique_ptr<input_file> platform::open_read(const std::string& name,
                                                os_error* error) {
  if (!fits_system(name, error)) return nullptr;
  return system_open_read(name.c_str(), error);
}

std::unique_ptr<output_file> platform::open_write(const std::string& name,
                                                  file_facts* facts,
                                                  os_error* error) {
  if (!fits_system(name, error) || !names_a_file(name, error)) return nullptr;
  *facts = file_facts();
  return system_open_write(name.c_str(), facts, error);
}

std::vector<std::string> platform::arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

look_up_answer platform::look_up(const std::string& name, file_facts* facts,
                                 os_error* error, bool access) {
  if (!fits_system(name, error) || !names_a_file(name, error)) {
    return look_up_answer::kFailed;
  }
  *facts = file_facts();
  return system_look_up(name.c_str(), facts, error, access);
}

}  // namespace quorle_cut
