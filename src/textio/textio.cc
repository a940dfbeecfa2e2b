/*
 * Turns names and byte counts into the wording of messages, and cuts a name down to its folder.
 * Each function works from its arguments alone and keeps no state, so calls can come in any order.
 * The progress text passes both the bytes read and the size through one scaling step, so they read
 * alike.
 */
#include "textio/textio.h"

#include <algorithm>
#include <cstdio>

namespace quorle_cut {
namespace {

#ifdef _WIN32
constexpr char kFolderSeparators[] = "/\\";
#else
constexpr char kFolderSeparators[] = "/";
#endif

// "1 byte", "1023 bytes", "1.5 KiB", "197.0 MiB".
std::string amount(std::uint64_t bytes) {
  if (bytes < 1024) {
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  }
  const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double value = static_cast<double>(bytes) / 1024;
  // Indexes kUnits: 1536 bytes stay at 0 as "1.5 KiB", and the largest count takes five turns to
  // reach "16.0 EiB".
  std::size_t unit = 0;
  while (value >= 1024) {  // never past EiB: 2^64 bytes are 16 EiB
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

}  // namespace

std::string quote_name(std::string_view name) {
  constexpr std::size_t kMostShown = 1000;
  static const char kHex[] = "0123456789abcdef";
  const std::string_view shown = name.substr(0, kMostShown);
  const bool apostrophe = shown.find('\'') != std::string_view::npos;
  // Double quotes are chosen only when nothing shown is special inside them; bytes past the cut
  // have no say.
  const char quote =
      apostrophe && shown.find_first_of("\"$`\\") == std::string_view::npos
          ? '"'
          : '\'';
  std::string out(1, quote);
  for (char c : shown) {
    // Where char is signed, bytes from 0x80 up would compare as negative and be escaped as control
    // bytes.
    unsigned char b = static_cast<unsigned char>(c);
    if (c == '\'' && quote == '\'') {
      out += "'\\''";
    } else if (b >= 0x20 && b != 0x7f) {
      out += c;
    } else if (c == '\t' || c == kLf || c == kCr) {
      out += c == '\t' ? "\\t" : c == kLf ? "\\n" : "\\r";
    } else {
      out += {'\\', 'x', kHex[b >> 4], kHex[b & 0xf]};
    }
  }
  out += quote;
  if (name.size() > kMostShown) {
    out += "... (" + std::to_string(name.size()) + " bytes)";
  }
  return out;
}

std::string progress_text(const run_progress& at) {
  std::string text = amount(at.read);
  if (at.size > 0) {
    // Rounded down, so that 100% is all of it.
    const double percent =
        100.0 * static_cast<double>(at.read) / static_cast<double>(at.size);
    text += " of " + amount(at.size) + " read (" +
            std::to_string(std::min(100, static_cast<int>(percent))) + "%)";
  } else {
    text += " read";
  }
  return text + ", " + std::to_string(at.pieces) +
         (at.pieces == 1 ? " piece" : " pieces");
}

std::string folder_of(const std::string& name) {
  // With no separator, npos + 1 wraps to 0 and the result is empty; "out/p0000.txt" finds 3 and
  // keeps 4 characters.
  return name.substr(0, name.find_last_of(kFolderSeparators) + 1);
}

}  // namespace quorle_cut
