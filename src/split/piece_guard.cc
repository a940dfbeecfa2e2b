/*
 * Decides whether a piece may be written by file identity, not by name: admit() tries the kept
 * files first, then the kind of file, then the files of earlier pieces.
 */
#include "split/piece_guard.h"

#include "textio/textio.h"

namespace quorle_cut {

piece_guard::piece_guard(platform& os,
                         std::function<std::string(std::int64_t)> name_of)
    : os_(os), name_of_(std::move(name_of)) {}

void piece_guard::keep(const file_id& id, std::string reason) {
  kept_.emplace_back(id, std::move(reason));
}

std::string piece_guard::admit(std::int64_t number, const file_facts& found) {
  for (const auto& kept : kept_) {
    if (kept.first == found.id) return kept.second;
  }
  if (found.kind == file_kind::kDosDevice) {
    return "Windows reserves this name for a device";
  }
  // What goes into a FIFO or a device is not kept there to be lost.
  if (found.kind != file_kind::kFile) return "";
  if (!remembering_ && (found.is_link || found.links > 1)) {
    remembering_ = true;
    // Relies on pieces being numbered from 0 and admitted in ascending order: if piece 3 is the
    // first link met, 0, 1 and 2 are looked up.
    for (std::int64_t earlier = 0; earlier < number; ++earlier) {
      file_facts facts;
      os_error error;
      if (os_.look_up(name_of_(earlier), &facts, &error) &&
          facts.kind == file_kind::kFile) {
        pieces_.emplace(facts.id, earlier);
      }
    }
  }
  if (!remembering_) return "";
  // An existing entry is left unchanged, so the refusal names the first piece there.
  auto piece = pieces_.emplace(found.id, number);
  if (piece.second) return "";
  return "it is " + quote_name(name_of_(piece.first->second)) +
         ", a piece of this run";
}

}  // namespace quorle_cut
