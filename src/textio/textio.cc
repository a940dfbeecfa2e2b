#include "textio/textio.h"

namespace quorle_cut {
namespace {

#ifdef _WIN32
constexpr char kFolderSeparators[] = "/\\";
#else
constexpr char kFolderSeparators[] = "/";
#endif

}  // namespace

std::string quote_name(std::string_view name) {
  constexpr std::size_t kMostShown = 1000;
  static const char kHex[] = "0123456789abcdef";
  const std::string_view shown = name.substr(0, kMostShown);
  const bool apostrophe = shown.find('\'') != std::string_view::npos;
  const char quote =
      apostrophe && shown.find_first_of("\"$`\\") == std::string_view::npos
          ? '"'
          : '\'';
  std::string out(1, quote);
  for (char c : shown) {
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

std::string folder_of(const std::string& name) {
  return name.substr(0, name.find_last_of(kFolderSeparators) + 1);
}

std::string failure(const char* verb, const std::string& label,
                    const std::string& reason) {
  return std::string("cannot ") + verb + " " + label + ": " + reason;
}

}  // namespace quorle_cut
