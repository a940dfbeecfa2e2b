// The handful of system calls that the native platform (platform.cc) is
// written over, one implementation per system: platform_posix.cc and
// platform_win32.cc. Each reports facts and the system's own reasons;
// nothing here decides or words anything.
#ifndef QUORLE_CUT_TEXTIO_NATIVE_H_
#define QUORLE_CUT_TEXTIO_NATIVE_H_

#include <cstddef>
#include <cstdint>

#include "textio/platform.h"

namespace quorle_cut {
namespace native {

// A file descriptor, or a Windows HANDLE.
using handle = std::intptr_t;
constexpr handle kNoHandle = -1;

// As platform::open_read, open_write and look_up, on a name that holds no
// NUL byte. The opens return kNoHandle on failure; open_read refuses a
// folder, with error->folder set.
handle open_read(const char* name, file_id* id, os_error* error);
handle open_write(const char* name, file_facts* facts, os_error* error);
bool look_up(const char* name, file_facts* facts, os_error* error);

// The handle of a standard stream, looked up at each use; and what it is.
handle standard(standard_stream which);
bool standard_facts(standard_stream which, file_facts* facts);

// Reads and writes go over partial transfers and interruptions; the end of
// a pipe whose writer has gone reads as the end of the input.
bool read(handle h, char* data, std::size_t size, std::size_t* got,
          os_error* error);
bool write(handle h, const char* data, std::size_t size, os_error* error);
bool truncate(handle h, os_error* error);
bool close(handle h, os_error* error);

unsigned code_page();
void use_utf8_names(bool on);

}  // namespace native
}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_NATIVE_H_
