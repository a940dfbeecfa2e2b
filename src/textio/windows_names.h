// How Windows reads a name by its text alone: the names it keeps for devices,
// a ':' that names a stream, its namespace of devices and the lengths it
// takes. Built and tested on every system; names are UTF-16, as Windows has.
#ifndef QUORLE_CUT_TEXTIO_WINDOWS_NAMES_H_
#define QUORLE_CUT_TEXTIO_WINDOWS_NAMES_H_

#include <string_view>

#include "textio/platform.h"

namespace quorle_cut {

// What Windows takes `name` for. A device: CON, PRN, AUX, NUL, COM0 to COM9,
// LPT0 to LPT9, COM and LPT with a superscript 1, 2 or 3, CONIN$ or CONOUT$,
// in any letter case, as the last component, spaces after it, an extension
// or a ':' and what follows aside. A stream: a ':' that no drive letter's is.
name_form windows_name_form(std::wstring_view name);

// Whether Windows takes a file of this full path: no component over 255
// units (NTFS's most), and no more than 259 in all (MAX_PATH less its NUL,
// for a program that declares no long paths).
bool windows_takes_length(std::wstring_view full_path);

}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_WINDOWS_NAMES_H_
