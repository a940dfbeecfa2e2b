// The system calls the native platform (platform.cc) is written over, one
// file per system; they report facts and the system's reasons, no decision.
#ifndef QUORLE_CUT_TEXTIO_NATIVE_H_
#define QUORLE_CUT_TEXTIO_NATIVE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "textio/platform.h"

namespace quorle_cut {
namespace native {

// A file descriptor, or a Windows HANDLE.
using handle = std::intptr_t;
constexpr handle kNoHandle = -1;

// As platform::open_read, open_write, look_up and remove, on a name without
// NUL; the opens fail with kNoHandle.
handle open_read(const char* name, file_facts* facts, os_error* error);
// The stamp of an opened file as it is now.
bool stamp_now(handle h, file_stamp* stamp);
handle open_write(const char* name, file_facts* facts, os_error* error);
bool look_up(const char* name, file_facts* facts, os_error* error, bool access);
bool remove(const char* name, os_error* error);

handle standard(standard_stream which);
bool standard_facts(standard_stream which, file_facts* facts);

// Reads and writes go over partial transfers and interruptions; a pipe whose
// writer has gone reads as the end.
bool read(handle h, char* data, std::size_t size, std::size_t* got,
          os_error* error);
bool write(handle h, const char* data, std::size_t size, os_error* error);
bool truncate(handle h, os_error* error);
bool close(handle h, os_error* error);

// A Windows console, read and written as characters (see platform).
bool is_character_console(standard_stream which);
bool read_console_utf8(handle h, char* data, std::size_t size, std::size_t* got,
                       os_error* error);
bool write_console(handle h, const char* data, std::size_t size,
                   os_error* error);
bool to_code_page(const std::string& utf8, std::string* bytes);

unsigned code_page();
void use_utf8_names(bool on);

}  // namespace native
}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_NATIVE_H_
