/*
 * Works out aligned read positions and builds message text without shared mutable state; failure()
 * inserts its label as given, so names need quote_name() first.
 */
#include "textio/textio.h"

namespace quorle_cut {

std::size_t in_step(const char* at, std::uint64_t offset) {
  // Unsigned wraparound is harmless because 64 divides 2^64; address 16 and offset 100 give 84 %
  // 64 = 20.
  return static_cast<std::size_t>(
      (offset - reinterpret_cast<std::uintptr_t>(at)) % kCopyAlign);
}

std::string quote_name(std::string_view name) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "'";
  for (char c : name.substr(0, kMostShown)) {
    // Where char is signed, bytes from 0x80 up would otherwise be negative and fail the 0x20 test.
    unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7f) {
      out += c;
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == kLf) {
      out += "\\n";
    } else if (c == kCr) {
      out += "\\r";
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xf];
    }
  }
  out += "'";
  if (name.size() > kMostShown) {
    out += "... (" + std::to_string(name.size()) + " bytes)";
  }
  return out;
}

std::string failure(const char* verb, const std::string& label,
                    const std::string& reason) {
  return std::string("cannot ") + verb + " " + label + ": " + reason;
}

}  // namespace quorle_cut
