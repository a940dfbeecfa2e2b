#include "split/pieces.h"

#include <utility>

namespace quorle_cut {

namespace {

constexpr char kAnswersReason[] =
    "it is standard input, which gave the answers";
// How a piece's file that an earlier piece went into is told, and how such
// failures are told once folded.
constexpr char kPieceOfThisRun[] = ", a piece of this run";
constexpr char kEarlierPiece[] = "it is an earlier piece of this run";

// The folder part of a name, '/' or '\\' ending it: "" for "p0000.txt".
std::string folder_of(const std::string& name) {
  return name.substr(0, name.find_last_of("/\\") + 1);
}

}  // namespace

void piece_guard::keep_run_files(const settings_origin& origin) {
  every_piece_ = folder_of(name_of_(0)) != folder_of(name_of_(1));
  // A settings file that could not be read is still no piece to empty.
  file_facts facts;
  os_error error;
  if (os_.look_up(kSettingsFile, &facts, &error)) {
    kept_.push_back({facts.id, "it is the settings file", kSettingsFile});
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

refusal piece_guard::admit_input(const file_id& id) {
  if (answers_ == id) return kAnswersReason;
  // quorle_cut >> in.txt: the run would read back what it writes.
  for (const kept_file& kept : kept_) {
    if (kept.id == id && kept.name == nullptr) return kept.reason;
  }
  kept_.push_back({id, "it is the input file"});
  return std::nullopt;
}

bool piece_guard::still(const std::string& name, const file_id& id) {
  file_facts facts;
  os_error error;
  return os_.look_up(name, &facts, &error) && facts.id == id;
}

refusal piece_guard::admit(std::int64_t number, const file_facts& found) {
  for (const kept_file& kept : kept_) {
    if (kept.id == found.id &&
        (kept.name == nullptr || still(kept.name, kept.id))) {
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
      if (os_.look_up(name_of_(earlier), &facts, &error) &&
          facts.kind == file_kind::kFile) {
        pieces_.emplace(facts.id, earlier);
      }
    }
  }
  auto piece = pieces_.emplace(found.id, number);
  if (piece.second) return std::nullopt;
  const std::string earlier = name_of_(piece.first->second);
  // The earlier piece's file is gone, and its number given to this one.
  if (!still(earlier, found.id)) {
    piece.first->second = number;
    return std::nullopt;
  }
  return "it is " + quote_name(earlier) + kPieceOfThisRun;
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

}  // namespace

void piece_sink::begin(std::int64_t number, const std::string& name,
                       text_writer& piece) {
  if (preview_ == nullptr) {
    piece.open(os_, name, [this, number](const file_facts& found) {
      return guard_.admit(number, found);
    });
    return;
  }
  label_ = quote_name(name);
  refused_.reset();
  std::string where = ", new";
  file_facts found;
  os_error error;
  if (os_.look_up(name, &found, &error)) {
    refused_ = guard_.admit(number, found);
    where = written_into(found);
  } else if (!error.not_found) {
    refused_ = error.reason;
  }
  const char* fails = found.kind == file_kind::kSocket
                          ? ", into a socket, would fail"
                          : ", would fail";
  where_ = link_clause(found) + (refused_ ? fails : where);
  counted_.bytes = 0;
  piece.attach(counted_, label_);
}

void piece_sink::end(text_writer& piece) {
  piece.close();
  if (preview_ == nullptr) {
    failures_.tell(piece.error());
    return;
  }
  tell(label_ + ": " + std::to_string(counted_.bytes) + " bytes" + where_);
  if (refused_) failures_.tell({"create", label_, *refused_});
}

void piece_sink::list_left_over(std::int64_t next, const piece_namer& name_of) {
  for (;; ++next) {
    const std::string name = name_of(next);
    // Not a device: a name Windows reserves leads to it whatever the number.
    file_facts found;
    os_error error;
    if (!os_.look_up(name, &found, &error) || found.kind != file_kind::kFile) {
      return;
    }
    tell(quote_name(name) + ": left from an earlier run");
  }
}

void piece_sink::tell(const std::string& line) {
  preview_->write_text(line);
  preview_->end_line();
}

}  // namespace quorle_cut
