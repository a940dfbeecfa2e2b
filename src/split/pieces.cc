#include "split/pieces.h"

#include <algorithm>
#include <new>
#include <string_view>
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

void piece_guard::keep_run_files(const settings_origin& origin) {
  // A settings file that could not be read is still no piece to empty.
  file_facts facts;
  os_error error;
  if (os_.look_up(origin.file, &facts, &error, false)) {
    kept_.push_back(
        {facts.id, "it is the settings file", origin.file.c_str(), true});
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
  // Standard input is no piece: a piece would empty the file fed in, or be
  // lost in a FIFO that only the run reads (quorle_cut < p0000.txt). When it
  // gave the answers, whatever it is, it is no input either.
  if (os_.standard_stream_facts(standard_stream::kInput, &facts) &&
      !facts.console) {
    if (!origin.from_file) {
      kept_.push_back({facts.id, kAnswersReason});
    } else if (facts.kind == file_kind::kFile ||
               facts.kind == file_kind::kFifo) {
      kept_.push_back({facts.id, "it is standard input", nullptr, true});
    }
  }
}

bool piece_guard::keeps(const file_id& id) const {
  for (const kept_file& kept : kept_) {
    if (kept.id == id) return true;
  }
  return false;
}

refusal piece_guard::admit_input(const file_id& id) {
  // quorle_cut >> in.txt: the run would read back what it writes.
  for (const kept_file& kept : kept_) {
    if (kept.id == id && !kept.may_be_input) return kept.reason;
  }
  kept_.push_back({id, "it is the input file"});
  return std::nullopt;
}

// Where a name leads to nothing, a dry run knows it by the path an open
// would make; otherwise by its identity.
bool piece_guard::leads_to(const std::string& name, const file_facts& found) {
  file_facts facts;
  os_error error;
  return os_.look_up(name, &facts, &error, false) == found.made_at.empty() &&
         facts.id == found.id && facts.made_at == found.made_at;
}

std::size_t piece_guard::slot_of(const file_id& key) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = file_id_hash()(key) & mask;
  while (slots_[at] != kNoPiece && !(files_[slots_[at]] == key)) {
    at = (at + 1) & mask;
  }
  return at;
}

std::pair<std::uint32_t*, bool> piece_guard::remember(const file_facts& found,
                                                      std::int64_t number) {
  if (number >= kNoPiece) throw std::bad_alloc();  // 64 GiB of files_
  const auto piece = static_cast<std::size_t>(number);
  if (files_.size() <= piece) files_.resize(piece + 1);
  files_[piece] = key_of(found);
  while (8 * files_.size() > 7 * slots_.size()) {
    std::vector<std::uint32_t> old(2 * slots_.size(), kNoPiece);
    slots_.swap(old);
    for (const std::uint32_t at : old) {
      if (at != kNoPiece) slots_[slot_of(files_[at])] = at;
    }
  }
  std::uint32_t& slot = slots_[slot_of(files_[piece])];
  const bool first = slot == kNoPiece;
  if (first) slot = static_cast<std::uint32_t>(piece);
  return {&slot, first};
}

refusal piece_guard::admit(std::int64_t number, const file_facts& found) {
  if (found.reserved_name) return "Windows reserves this name for a device";
  // What this run's open made is its own, whatever number it was given.
  for (const kept_file& kept : kept_) {
    if (!found.created && kept.id == found.id &&
        (kept.name == nullptr || leads_to(kept.name, found))) {
      return kept.reason;
    }
  }
  if (found.kind == file_kind::kSocket) return "it is a socket";
  // What goes into a FIFO or a device is not kept there to be lost.
  if (found.kind != file_kind::kFile) return std::nullopt;
  const auto [piece, first] = remember(found, number);
  if (first) return std::nullopt;
  // The earlier piece's file is gone and its number given to this one.
  const std::string earlier = name_of_(*piece);
  if (found.created || !leads_to(earlier, found)) {
    *piece = number;
    return std::nullopt;
  }
  return "it is " + quote_name(earlier) + kPieceOfThisRun;
}

std::optional<std::int64_t> piece_guard::piece_at(
    const file_facts& found) const {
  const std::uint32_t piece = slots_[slot_of(key_of(found))];
  return piece == kNoPiece ? std::nullopt : std::optional<std::int64_t>(piece);
}

void piece_failures::add(const stream_failure& failed) {
  if (failed.empty()) return;
  // Alike: the reasons are equal once the file each quotes (from its first
  // quote mark to the last of that kind: 'a', "What's new") is taken out.
  std::string kind = failed.reason;
  const std::size_t quote = kind.find_first_of("'\"");
  if (quote != std::string::npos && kind.rfind(kind[quote]) > quote) {
    kind.erase(quote, kind.rfind(kind[quote]) + 1 - quote);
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

// Where the last part of a path begins, after its folder's '/' or '\\'.
std::size_t base_at(const std::string& path) {
  return path.find_last_of("/\\") + 1;
}

// " (made as 'p0000')" where the system drops a final full stop or space.
std::string made_as(const std::string& name, const file_facts& found) {
  if (found.made_at.empty() || found.is_link) return "";
  const std::size_t base = base_at(name);
  const std::size_t made = base_at(found.made_at);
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
    list(shown_ + ": " + std::to_string(counted_.bytes) + " bytes" + where_);
    if (refused_) failures_.add({"create", label_, *refused_});
  } else {
    failures_.add(piece.error());
  }
  if (counted ? refused_.has_value()
              : std::string_view(piece.error().verb) == "create") {
    not_made_.push_back(number_);
  }
}

left_over piece_sink::find_left_over(std::int64_t next,
                                     const piece_namer& name_of) {
  left_over found_all;
  file_facts before;  // what the name before led to
  for (const std::int64_t first = next;; ++next) {
    const std::string name = name_of(next);
    file_facts found;
    os_error error;
    // The only call of the walk: what a name is, leads to, and where; no
    // line of the list, nor the warning, needs the access check.
    const bool exists = os_.look_up(name, &found, &error, false);
    // In a dry run a piece may make the file yet.
    const std::optional<std::int64_t> piece = piece_in(found);
    if (!piece && (exists ? found.kind != file_kind::kFile
                          : !found.is_link || error.folder)) {
      return found_all;
    }
    // A second hard link, or a name Windows folds into the one before
    // (p0004.d/../x is x, as p0003.d/../x was): the list would never end.
    if (next > first && found.id == before.id &&
        found.is_link == before.is_link &&
        found.link_target == before.link_target &&
        found.made_at == before.made_at) {
      return found_all;
    }
    before = found;
    if (piece) {
      list(quote_name(name) + ": written through " +
           quote_name(name_of(*piece)));
    } else if (!guard_.keeps(found.id)) {
      if (found_all.count++ == 0) found_all.first = name;
      found_all.last = name;
      list(quote_name(name) + ": left from an earlier run");
    }
  }
}

std::optional<std::int64_t> piece_sink::piece_in(
    const file_facts& found) const {
  const std::optional<std::int64_t> piece = guard_.piece_at(found);
  if (piece && std::binary_search(not_made_.begin(), not_made_.end(), *piece)) {
    return std::nullopt;
  }
  return piece;
}

void piece_sink::list(const std::string& line) {
  if (preview_ != nullptr) preview_->write_names_line(line);
}

}  // namespace quorle_cut
