#include "split/guard.h"

#include <new>

namespace quorle_cut {
namespace {

constexpr char kAnswersReason[] =
    "it is standard input, which gave the answers";

// Why Windows takes a name for no plain file's: nullptr where it does not.
const char* windows_name_reason(name_form form) {
  switch (form) {
    case name_form::kDevice:
      return "Windows reserves this name for a device";
    case name_form::kStream:
      return "Windows takes a ':' in a name for a stream or a device";
    case name_form::kDevicePath:
      return "Windows keeps names that begin \\\\.\\, \\\\?\\ or \\??\\ for "
             "its "
             "devices";
    case name_form::kFile:
      break;
  }
  return nullptr;
}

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
  if (const char* reason = windows_name_reason(found.form)) return reason;
  // What this run's open made is its own, whatever number it was given.
  for (const kept_file& kept : kept_) {
    if (!found.created && kept.id == found.id &&
        (kept.name == nullptr || leads_to(kept.name, found))) {
      return kept.reason;
    }
  }
  if (found.kind == file_kind::kSocket) return "it is a socket";
  // On Windows a piece goes into a file on a disk alone: a device answers to
  // names of more forms than any list holds, and keeps nothing.
  if (found.off_disk) {
    return found.kind == file_kind::kFifo ? "it is a pipe" : "it is a device";
  }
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

}  // namespace quorle_cut
