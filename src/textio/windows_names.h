// How Windows reads the name of a file by its text alone: the names it keeps
// for devices, a ':' that names a stream, its namespace of devices and the
// lengths it takes. Built on every system, so that it is tested everywhere;
// a name here is wide text as Windows' calls take it, in UTF-16 units there.
#ifndef QUORLE_CUT_TEXTIO_WINDOWS_NAMES_H_
#define QUORLE_CUT_TEXTIO_WINDOWS_NAMES_H_

#include <cstddef>
#include <string_view>

#include "textio/platform.h"

namespace quorle_cut {

// The longest component NTFS takes, and the longest full path that a program
// which declares no long paths may give: MAX_PATH, less its NUL.
constexpr std::size_t kMostInComponent = 255;
constexpr std::size_t kMostInPath = 259;

// What Windows takes `name` for. A device: CON, PRN, AUX, NUL, COM0 to COM9,
// LPT0 to LPT9, COM and LPT with a superscript 1, 2 or 3, CONIN$ or CONOUT$,
// in any letter case, as the last component, spaces after it, an extension
// or a ':' and what follows aside. A stream: a ':' that no drive letter's is.
name_form windows_name_form(std::wstring_view name);

// Whether Windows takes a file of this full path: no component longer than
// kMostInComponent, and no more than kMostInPath units in all.
bool windows_takes_length(std::wstring_view full_path);

}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_WINDOWS_NAMES_H_
