#include "split/pieces.h"

namespace quorle_cut {

piece_guard::piece_guard(platform& os, piece_namer name_of)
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
  auto piece = pieces_.emplace(found.id, number);
  if (piece.second) return "";
  return "it is " + quote_name(name_of_(piece.first->second)) +
         ", a piece of this run";
}

void piece_failures::tell(const char* verb, const std::string& label,
                          const std::string& reason) {
  std::string key = std::string(verb) + '\0' + reason;
  auto found = index_.emplace(std::move(key), alike_.size());
  if (found.second) alike_.push_back({verb, reason, 0, 0, ""});
  alike& a = alike_[found.first->second];
  if (++a.told <= kToldAlike) {
    report_(failure(verb, label, reason));
  } else {
    ++a.more;
    a.last = label;
  }
}

void piece_failures::tell(const text_writer& piece) {
  if (piece.error().empty()) return;
  tell(piece.error_verb(), piece.label(), piece.error_reason());
}

void piece_failures::finish() {
  for (const alike& a : alike_) {
    if (a.more == 0) continue;
    const std::string done = a.verb == "write" ? "written" : a.verb + "d";
    report_(std::to_string(a.more) + " more pieces could not be " + done +
            ": " + a.reason + " (the last " + a.last + ")");
  }
}

void piece_files::begin(std::int64_t number, const std::string& name,
                        text_writer& piece) {
  piece.open(os_, name, [this, number](const file_facts& found) {
    return guard_.admit(number, found);
  });
}

void piece_files::end(text_writer& piece) {
  piece.close();
  failures_.tell(piece);
}

namespace {

// ", through a link to 'other.txt'" for a name that is a link.
std::string link_clause(const file_facts& found) {
  if (!found.is_link) return "";
  if (found.link_target.empty()) return ", through a link";
  return ", through a link to " + quote_name(found.link_target);
}

// What a piece would be written into, an existing file or other.
std::string written_into(const file_facts& found) {
  switch (found.kind) {
    case file_kind::kFile:
      return ", replaces a file of " + std::to_string(found.size) + " bytes";
    case file_kind::kFifo:
      return ", into a FIFO";
    default:
      return ", into a device";
  }
}

}  // namespace

void piece_preview::begin(std::int64_t number, const std::string& name,
                          text_writer& piece) {
  label_ = quote_name(name);
  refusal_.clear();
  std::string where;
  file_facts found;
  os_error error;
  if (os_.look_up(name, &found, &error)) {
    refusal_ = guard_.admit(number, found);
    where = written_into(found);
  } else if (error.not_found) {
    where = ", new";
  } else {
    refusal_ = error.reason;
  }
  where_ = link_clause(found) + (refusal_.empty() ? where : ", would fail");
  counter_.bytes = 0;
  piece.attach(counter_, label_);
}

void piece_preview::end(text_writer& piece) {
  piece.close();
  out_.write_text(label_ + ": " + std::to_string(counter_.bytes) + " bytes" +
                  where_);
  out_.end_line();
  if (!refusal_.empty()) failures_.tell("create", label_, refusal_);
}

void piece_preview::list_left_over(std::int64_t next,
                                   const piece_namer& name_of) {
  for (;; ++next) {
    const std::string name = name_of(next);
    // Only a file: a name that Windows keeps for a device leads to it
    // whatever the number.
    file_facts found;
    os_error error;
    if (!os_.look_up(name, &found, &error) || found.kind != file_kind::kFile) {
      return;
    }
    out_.write_text(quote_name(name) + ": left from an earlier run");
    out_.end_line();
  }
}

}  // namespace quorle_cut
