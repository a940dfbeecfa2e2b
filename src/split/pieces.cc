#include "split/pieces.h"

#include <algorithm>
#include <string_view>

namespace quorle_cut {

void piece_failures::add(const stream_failure& failed) {
  if (failed.empty()) return;
  ++pieces_;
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
    // Refusals as earlier pieces, folded, name none.
    const bool piece = kind == "it is " + std::string(kPieceOfThisRun);
    alike_.push_back(
        {failed.verb,
         piece ? "it is an earlier piece of this run" : failed.reason, 0, ""});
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
  const std::size_t base = folder_of(name).size();
  const std::size_t made = folder_of(found.made_at).size();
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
  if (preview_ == nullptr) {
    piece.open(os_, name, [this, number](const file_facts& found) {
      return guard_.admit(number, found);
    });
    return;
  }
  // The run's checks in its order: the open, then the guard.
  const std::string label = quote_name(name);
  file_facts found;
  os_error error;
  const look_up_answer answer = os_.look_up(name, &found, &error);
  const bool exists = answer == look_up_answer::kExists;
  refusal refused;
  if (answer == look_up_answer::kFailed) {
    refused = why_not_created(os_, name, error);
  } else if (!found.write_denied.empty()) {
    refused = found.write_denied;
  } else {
    refused = guard_.admit(number, found);
  }
  foreseen_ = {"create", label, refused.value_or("")};
  shown_ = label + made_as(name, found);
  const char* fails = found.kind == file_kind::kSocket
                          ? ", into a socket, would fail"
                          : ", would fail";
  where_ = link_clause(found) + (refused  ? fails
                                 : exists ? written_into(found)
                                          : ", new");
  piece.count_only(label);
}

void piece_sink::end(text_writer& piece) {
  piece.close();
  if (preview_ == nullptr) {
    failures_.add(piece.error());
    if (std::string_view(piece.error().verb) == "create") {
      not_made_.push_back(number_);
    }
    return;
  }
  // A counted piece fails only as the run would, for the reason foreseen;
  // not_made_ needs none, for the guard remembers no piece it refused.
  list(shown_ + ": " + std::to_string(piece.counted()) + " bytes" + where_);
  failures_.add(foreseen_);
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
    const bool exists =
        os_.look_up(name, &found, &error, false) == look_up_answer::kExists;
    // In a dry run a piece may make the file yet; one whose file the run
    // could not make is not in it.
    std::optional<std::int64_t> piece = guard_.piece_at(found);
    if (piece &&
        std::binary_search(not_made_.begin(), not_made_.end(), *piece)) {
      piece.reset();
    }
    if (!piece && (exists ? found.kind != file_kind::kFile
                          : !found.is_link || error.folder)) {
      return found_all;
    }
    // The name before under another name: a second hard link, or a name
    // Windows folds into the one before (p0004.d/../x is x, as p0003.d/../x
    // was), where the list would never end. Two symbolic links are two
    // files, wherever they lead.
    if (next > first && found.entry == before.entry &&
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

void piece_sink::list(const std::string& line) {
  if (preview_ != nullptr) preview_->write_names_line(line);
}

}  // namespace quorle_cut
