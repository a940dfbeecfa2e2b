/*
 * Checks the reading of Windows names and the length limits with tables of input and expected
 * answer. The code under test looks only at text, so no file or device is needed and the tests run
 * on any system. Each table pairs names that match a rule with near misses that must not.
 */
#include "textio/windows_names.h"

#include <gtest/gtest.h>

#include <string>

namespace quorle_cut {
namespace {

std::string shown(const std::wstring& name) {
  std::string bytes;
  for (wchar_t c : name) {
    bytes += c < 0x80 ? std::string(1, static_cast<char>(c))
                      : "\\u" + std::to_string(static_cast<unsigned>(c));
  }
  return bytes;
}

// Every form of a device's name that Windows takes, in a folder and beside
// a drive letter too, and the names that only look like one.
TEST(WindowsNames, DevicesStreamsAndTheNamespaceOfDevicesByTheName) {
  // Several rows pin the order of the checks: "nul:0000.txt" holds a ':' yet is a device, since
  // the device test runs before the stream test. "x:y0000.txt" is a file because x can be a drive
  // letter, while "ab:c" and "1:x" have no drive and are streams.
  static const struct {
    const wchar_t* name;
    name_form form;
  } cases[] = {
      {L"NUL", name_form::kDevice},
      {L"nul", name_form::kDevice},
      {L"aux.p0000.txt", name_form::kDevice},
      {L"Aux .p0000.txt", name_form::kDevice},
      {L"NUL.", name_form::kDevice},
      {L"p0000.d/nul", name_form::kDevice},
      {L"p0000.d\\AUX", name_form::kDevice},
      {L"d/con.p0000.txt", name_form::kDevice},
      {L"nul:0000.txt", name_form::kDevice},
      {L"COM1:0000.txt", name_form::kDevice},
      {L"aux:x", name_form::kDevice},
      {L"nul::$DATA", name_form::kDevice},
      {L"PRN.txt", name_form::kDevice},
      {L"COM0.txt", name_form::kDevice},
      {L"lpt0", name_form::kDevice},
      {L"LPT9.x", name_form::kDevice},
      {L"com\u00B9.p0000.txt", name_form::kDevice},
      {L"COM\u00B2", name_form::kDevice},
      {L"LPT\u00B3.txt", name_form::kDevice},
      {L"CONIN$", name_form::kDevice},
      {L"d/conout$.txt", name_form::kDevice},
      {L"C:nul", name_form::kDevice},
      {L"C:\\out\\nul.txt", name_form::kDevice},
      {L"p0000.txt", name_form::kFile},
      {L"", name_form::kFile},
      {L"NULL.txt", name_form::kFile},
      {L"nulx", name_form::kFile},
      {L" nul.txt", name_form::kFile},
      {L"COM10.txt", name_form::kFile},
      {L"COM1x.txt", name_form::kFile},
      {L"COM\u2074.txt", name_form::kFile},  // a superscript 4
      {L"CONIN.txt", name_form::kFile},
      {L"nul/p0000.txt", name_form::kFile},  // a folder of that name
      {L"p0000.d/", name_form::kFile},
      {L"C:p0000.txt", name_form::kFile},
      {L"x:y0000.txt", name_form::kFile},
      {L"C:\\out\\p0000.txt", name_form::kFile},
      {L"\\\\server\\share\\p0000.txt", name_form::kFile},
      {L"p0000.x:y", name_form::kStream},
      {L"ab:c", name_form::kStream},
      {L"1:x", name_form::kStream},
      {L"C::x", name_form::kStream},
      {L"C:\\out\\p:0000.txt", name_form::kStream},
      {L"\\\\server\\share\\p0000.txt:s", name_form::kStream},
      {L"\\\\.\\PhysicalDrive0", name_form::kDevicePath},
      {L"\\\\?\\C:\\out\\p0000.txt", name_form::kDevicePath},
      {L"//./pipe/p0000.txt", name_form::kDevicePath},
      {L"\\??\\C:\\p0000.txt", name_form::kDevicePath},
  };
  for (const auto& c : cases) {
    // A mismatch does not stop the loop, so one run tells every wrong row by its name.
    EXPECT_EQ(windows_name_form(c.name), c.form) << shown(c.name);
  }
}

// No component over 255 units and no path over 259, whatever the other.
TEST(WindowsNames, LengthsOfAComponentAndOfTheFullPath) {
  // Sized to meet the path limit exactly: 3 for the drive and its separator, 128, 1 and 127 make
  // 259. One more b makes 260 while both components stay well under 255, so only the total can
  // fail it.
  const std::wstring a(128, L'a'), b(127, L'b');
  // The row of 256 n's after the drive is also 259 in all, so there only the component limit can
  // refuse it.
  static const struct {
    std::wstring path;
    bool taken;
  } cases[] = {
      {L"C:\\" + std::wstring(255, L'n'), true},
      {L"C:\\" + std::wstring(256, L'n'), false},
      {L"C:\\d\\" + std::wstring(256, L'n') + L"\\x", false},
      {L"C:\\" + a + L"\\" + b, true},  // 259 in all
      {L"C:\\" + a + L"\\" + b + L"b", false},
      {L"C:/" + a + L"/" + b + L"b", false},
      {L"p0000.txt", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows_takes_length(c.path), c.taken) << c.path.size();
  }
}

}  // namespace
}  // namespace quorle_cut
