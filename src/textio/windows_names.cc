/*
 * Judges names for Windows from their characters alone, without asking the system, so the answers
 * are the same on every platform. The form of a name is settled in a fixed order: device path,
 * device, stream, then plain file, and the first match wins. The length check stands apart and
 * expects a path that is already full.
 */
#include "textio/windows_names.h"

#include <cstddef>
#include <string>

namespace quorle_cut {
namespace {

constexpr std::size_t kMostInComponent = 255;
constexpr std::size_t kMostInPath = 259;

bool separator(wchar_t c) { return c == L'/' || c == L'\\'; }

bool ascii_letter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// Whether `base`, the last component up to its first '.' or ':' without the
// spaces that end it, is a device's name.
bool device(std::wstring_view base) {
  std::wstring upper(base);
  for (wchar_t& c : upper) c = c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c;
  for (const wchar_t* name :
       {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (upper == name) return true;
  }
  // The length test comes first: it keeps upper[3] in range and turns away COM10, which has five
  // units.
  if (upper.size() != 4 ||
      (upper.compare(0, 3, L"COM") != 0 && upper.compare(0, 3, L"LPT") != 0)) {
    return false;
  }
  const wchar_t number = upper[3];
  return (number >= L'0' && number <= L'9') || number == L'\u00B9' ||
         number == L'\u00B2' || number == L'\u00B3';
}

}  // namespace

name_form windows_name_form(std::wstring_view name) {
  // \\.\x and \\?\x, either separator in any place, and \??\x.
  if (name.size() >= 4 && separator(name[0]) && separator(name[3]) &&
      ((separator(name[1]) && (name[2] == L'.' || name[2] == L'?')) ||
       (name[1] == L'?' && name[2] == L'?'))) {
    return name_form::kDevicePath;
  }
  // C:p0000.txt is p0000.txt in the current folder of drive C.
  const std::size_t drive =
      name.size() >= 2 && name[1] == L':' && ascii_letter(name[0]) ? 2 : 0;
  const std::size_t slash = name.find_last_of(L"/\\");
  // A drive prefix is skipped here only when no separator follows it: "C:nul" gives "nul", and
  // "C:\out\nul.txt" starts after its last backslash.
  std::wstring_view base =
      name.substr(slash == std::wstring_view::npos ? drive : slash + 1);
  // Cut before the spaces are trimmed: "Aux .p0000.txt" becomes "Aux " and then "Aux".
  base = base.substr(0, base.find_first_of(L".:"));
  while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
  if (device(base)) return name_form::kDevice;
  // The search starts past the drive's own colon, so "C::x" is a stream and "C:p0000.txt" a file.
  return name.find(L':', drive) != std::wstring_view::npos ? name_form::kStream
                                                           : name_form::kFile;
}

bool windows_takes_length(std::wstring_view full_path) {
  if (full_path.size() > kMostInPath) return false;
  // The last component sets at to size + 1, which ends the loop; a path ending in a separator gets
  // one more turn with an empty component.
  for (std::size_t at = 0; at <= full_path.size();) {
    std::size_t end = full_path.find_first_of(L"/\\", at);
    if (end == std::wstring_view::npos) end = full_path.size();
    if (end - at > kMostInComponent) return false;
    at = end + 1;
  }
  return true;
}

}  // namespace quorle_cut
