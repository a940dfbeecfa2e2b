#include "split/pieces.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace quorle_cut {

namespace {

constexpr char kAnswersReason[] =
    "it is standard input, which gave the answers";
// How a piece's file that an earlier piece went into is told, and how such
// failures are told once folded.
constexpr char kPieceOfThisRun[] = ", a piece of this run";
constexpr char kEarlierPiece[] = "it is an earlier piece of this run";

}  // namespace

std::string place_of(const file_facts& found) {
  if (!found.made_at.empty()) return found.made_at;
  return "#" + std::to_string(found.id.volume) + ":" +
         std::to_string(found.id.index);
}

void piece_guard::keep_run_files(const settings_origin& origin) {
  every_piece_ = folder_of(name_of_(0)) != folder_of(name_of_(1));
  // A settings file that could not be read is still no piece to empty.
  file_facts facts;
  os_error error;
  if (os_.look_up(origin.file, &facts, &error)) {
    kept_.push_back({facts.id, "it is the settings file", origin.file.c_str()});
  }
  // quorle_cut > p0000.txt
  const struct {
    standard_stream which;
    const char* reason;
  } streams[] = {{standard_stream::kOutput, "it is standard output"},
                 {standard_stream::kError, "it is standard error"}};
  for (const auto& s : streams) {
    if (os_.standard_stream_facts(s.which, &facts) &&
        facts.kind == file_kind::kFile) {
      kept_.push_back({facts.id, s.reason});
    }
  }
  // Standard input that gave the answers cannot be the input too: what it
  // held is gone into them. quorle_cut < p0000.txt
  if (!origin.from_file &&
      os_.standard_stream_facts(standard_stream::kInput, &facts) &&
      !facts.console &&
      (facts.kind == file_kind::kFile || facts.kind == file_kind::kFifo)) {
    answers_ = facts.id;
    if (facts.kind == file_kind::kFile)
      kept_.push_back({facts.id, kAnswersReason});
  }
}

bool piece_guard::keeps(const file_id& id) const {
  for (const kept_file& kept : kept_) {
    if (kept.id == id) return true;
  }
  return false;
}

refusal piece_guard::admit_input(const file_id& id) {
  if (answers_ == id) return kAnswersReason;
  // quorle_cut >> in.txt: the run would read back what it writes.
  for (const kept_file& kept : kept_) {
    if (kept.id == id && kept.name == nullptr) return kept.reason;
  }
  kept_.push_back({id, "it is the input file"});
  return std::nullopt;
}

bool piece_guard::still(const std::string& name, const std::string& place) {
  file_facts facts;
  os_error error;
  return (os_.look_up(name, &facts, &error) || error.not_found) &&
         place_of(facts) == place;
}

refusal piece_guard::admit(std::int64_t number, const file_facts& found) {
  for (const kept_file& kept : kept_) {
    if (kept.id == found.id &&
        (kept.name == nullptr || still(kept.name, place_of(found)))) {
      return kept.reason;
    }
  }
  if (found.reserved_name) return "Windows reserves this name for a device";
  if (found.kind == file_kind::kSocket) return "it is a socket";
  // What goes into a FIFO or a device is not kept there to be lost.
  if (found.kind != file_kind::kFile) return std::nullopt;
  if (pieces_.empty() && !every_piece_) {
    if (!found.is_link && found.links <= 1) return std::nullopt;
    for (std::int64_t earlier = 0; earlier < number; ++earlier) {
      file_facts facts;
      os_error error;
      // A dry run finds the file of an earlier piece not made yet.
      if (os_.look_up(name_of_(earlier), &facts, &error)
              ? facts.kind == file_kind::kFile
              : error.not_found) {
        pieces_.emplace(place_of(facts), earlier);
      }
    }
  }
  auto piece = pieces_.emplace(place_of(found), number);
  if (piece.second) return std::nullopt;
  const std::string earlier = name_of_(piece.first->second);
  // The earlier piece's file is gone, and its number given to this one.
  if (!still(earlier, place_of(found))) {
    piece.first->second = number;
    return std::nullopt;
  }
  return "it is " + quote_name(earlier) + kPieceOfThisRun;
}

std::optional<std::int64_t> piece_guard::piece_at(
    const std::string& place) const {
  auto piece = pieces_.find(place);
  if (piece == pieces_.end()) return std::nullopt;
  return piece->second;
}

void piece_failures::tell(const stream_failure& failed) {
  if (failed.empty()) return;
  // Alike: the reasons are equal once the file each quotes (from its first
  // quote mark to its last) is taken out.
  std::string kind = failed.reason;
  const std::size_t quote = kind.find('\'');
  if (quote != std::string::npos && kind.rfind('\'') > quote) {
    kind.erase(quote, kind.rfind('\'') + 1 - quote);
  }
  auto found =
      index_.emplace(std::string(failed.verb) + '\0' + kind, alike_.size());
  if (found.second) {
    const bool piece = kind == "it is " + std::string(kPieceOfThisRun);
    alike_.push_back(
        {failed.verb, piece ? kEarlierPiece : failed.reason, 0, ""});
  }
  alike& a = alike_[found.first->second];
  if (++a.met <= kToldAlike) {
    report_(failed.message());
  } else {
    a.last = failed.label;
  }
}

void piece_failures::finish() {
  for (const alike& a : alike_) {
    if (a.met <= kToldAlike) continue;
    const std::string done = a.verb == "write" ? "written" : a.verb + "d";
    report_(std::to_string(a.met - kToldAlike) + " more pieces could not be " +
            done + ": " + a.reason + " (the last " + a.last + ")");
  }
}

namespace {

// ", through a link to 'other.txt'" for a name that is a link.
std::string link_clause(const file_facts& found) {
  if (!found.is_link) return "";
  if (found.link_target.empty()) return ", through a link";
  return ", through a link to " + quote_name(found.link_target);
}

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

// " (made as 'p0000')" where the system drops a final full stop or space.
std::string made_as(const std::string& name, const file_facts& found) {
  if (found.made_at.empty() || found.is_link) return "";
  const std::size_t base = name.find_last_of("/\\") + 1;
  const std::size_t made = found.made_at.find_last_of("/\\") + 1;
  if (name.compare(base, std::string::npos, found.made_at, made) == 0) {
    return "";
  }
  return " (made as " +
         quote_name(name.substr(0, base) + found.made_at.substr(made)) + ")";
}

}  // namespace

void piece_sink::begin(std::int64_t number, const std::string& name,
                       text_writer& piece) {
  number_ = number;
  refused_.reset();
  if (preview_ == nullptr) {
    piece.open(os_, name, [this, number](const file_facts& found) {
      return guard_.admit(number, found);
    });
    return;
  }
  // The run's checks in its order: the open, then the guard.
  label_ = quote_name(name);
  file_facts found;
  os_error error;
  const bool exists = os_.look_up(name, &found, &error);
  if (!exists && !error.not_found) {
    refused_ = missing_folder(os_, name).value_or(error.reason);
  } else if (!found.write_denied.empty()) {
    refused_ = found.write_denied;
  } else {
    refused_ = guard_.admit(number, found);
  }
  shown_ = label_ + made_as(name, found);
  const char* fails = found.kind == file_kind::kSocket
                          ? ", into a socket, would fail"
                          : ", would fail";
  where_ = link_clause(found) + (refused_ ? fails
                                 : exists ? written_into(found)
                                          : ", new");
  counted_.bytes = 0;
  piece.attach(counted_, label_);
}

void piece_sink::end(text_writer& piece) {
  piece.close();
  // A counted piece fails only as the run would, for the reason foreseen.
  const bool counted = preview_ != nullptr;
  if (counted) {
    tell(shown_ + ": " + std::to_string(counted_.bytes) + " bytes" + where_);
    if (refused_) failures_.tell({"create", label_, *refused_});
  } else {
    failures_.tell(piece.error());
  }
  if (counted ? refused_.has_value()
              : std::string_view(piece.error().verb) == "create") {
    not_made_.push_back(number_);
  }
}

left_over piece_sink::find_left_over(std::int64_t next,
                                     const piece_namer& name_of) {
  left_over found_all;
  std::unordered_set<file_id, file_id_hash> met;
  for (;; ++next) {
    const std::string name = name_of(next);
    file_facts found;
    os_error error;
    // Neither the warning nor a dry run's line needs the access check.
    const bool file = os_.look_up(name, &found, &error, false) &&
                      found.kind == file_kind::kFile;
    const std::optional<std::int64_t> piece = piece_in(found);
    if (piece) {
      tell(quote_name(name) + ": written through " +
           quote_name(name_of(*piece)));
      continue;
    }
    // A link, or a file of its own: a name Windows reserves leads to the
    // device, and p0001.d/../x to x, whatever the number.
    const bool own = file && (found.links > 1 || (!guard_.keeps(found.id) &&
                                                  met.insert(found.id).second));
    if (!found.is_link && !own) return found_all;
    if (found_all.count++ == 0) found_all.first = name;
    found_all.last = name;
    tell(quote_name(name) + ": left from an earlier run");
  }
}

std::optional<std::int64_t> piece_sink::piece_in(
    const file_facts& found) const {
  const std::optional<std::int64_t> piece = guard_.piece_at(place_of(found));
  if (piece && std::binary_search(not_made_.begin(), not_made_.end(), *piece)) {
    return std::nullopt;
  }
  return piece;
}

void piece_sink::tell(const std::string& line) {
  if (preview_ != nullptr) preview_->write_names_line(line);
}

}  // namespace quorle_cut
