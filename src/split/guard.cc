#include "split/guard.h"

#include <chrono>
#include <exception>
#include <new>
#include <random>
#include <utility>

namespace quorle_cut {
namespace {

// A seed no input can know: the system's random numbers where it has them,
// the clock and where this run's memory lies besides.
void choose_seed(std::uint64_t seed[2]) {
  seed[0] = static_cast<std::uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  seed[1] = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(seed));
  try {
    std::random_device random;
    for (int i = 0; i < 4; ++i) {
      seed[i % 2] = seed[i % 2] << 32 ^ seed[i % 2] >> 32 ^ random();
    }
  } catch (const std::exception&) {
    // No random numbers: the clock and the address alone.
  }
}

// SplitMix64's finalizer: each bit of `x` changes half of the result's.
std::uint64_t mix(std::uint64_t x) {
  x = (x ^ x >> 30) * 0xbf58476d1ce4e5b9u;
  x = (x ^ x >> 27) * 0x94d049bb133111ebu;
  return x ^ x >> 31;
}

}  // namespace

piece_guard::piece_guard(platform& os, piece_namer name_of, key_hasher hash_of)
    : os_(os), name_of_(std::move(name_of)), hash_of_(hash_of) {
  choose_seed(seed_);
}

// No input can make keys meet without the seed, and a key that meets costs
// only a look at a name: no stronger hash is needed.
std::uint64_t piece_guard::seeded_hash(const std::uint64_t seed[2],
                                       std::string_view bytes) {
  std::uint64_t h = seed[0];
  for (const char c : bytes) {
    h = mix(h ^ seed[1] ^ static_cast<unsigned char>(c));
  }
  return mix(h ^ bytes.size());
}

void piece_guard::keep_run_files(const settings_origin& origin) {
  // A settings file that could not be read is still no piece to empty.
  file_facts facts;
  os_error error;
  if (os_.look_up(origin.file, &facts, &error, false) ==
      look_up_answer::kExists) {
    kept_.push_back(
        {facts.id, "it is the settings file", origin.file.c_str(), true});
  }
  // quorle_cut > p0000.txt
  for (const standard_stream which :
       {standard_stream::kOutput, standard_stream::kError}) {
    if (os_.standard_stream_facts(which, &facts) &&
        facts.kind == file_kind::kFile) {
      kept_.push_back({facts.id, which == standard_stream::kOutput
                                     ? "it is standard output"
                                     : "it is standard error"});
    }
  }
  // Standard input is no piece: a piece would empty the file fed in, or be
  // lost in a FIFO that only the run reads (quorle_cut < p0000.txt). When it
  // gave the answers, whatever it is, it is no input either.
  if (os_.standard_stream_facts(standard_stream::kInput, &facts) &&
      !facts.console) {
    if (!origin.from_file) {
      kept_.push_back(
          {facts.id, "it is standard input, which gave the answers"});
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
bool piece_guard::leads_to(const std::string& name,
                           const file_facts& found) const {
  file_facts facts;
  os_error error;
  const look_up_answer answer = found.made_at.empty()
                                    ? look_up_answer::kExists
                                    : look_up_answer::kWouldCreate;
  return os_.look_up(name, &facts, &error, false) == answer &&
         facts.id == found.id && facts.made_at == found.made_at;
}

std::uint64_t piece_guard::key_of(const file_facts& found) const {
  std::uint64_t key;
  if (found.made_at.empty()) {
    const std::uint64_t id[2] = {found.id.volume, found.id.index};
    key = hash_of_(
        seed_, std::string_view(reinterpret_cast<const char*>(id), sizeof id));
  } else {
    // Another seed: no path's key is made to meet an identity's.
    const std::uint64_t path_seed[2] = {seed_[1], seed_[0]};
    key = hash_of_(path_seed, found.made_at);
  }
  return key == 0 ? 1 : key;
}

std::size_t piece_guard::probe(std::uint64_t key,
                               const file_facts* found) const {
  // The key's top 32 bits scaled to the table, which holds fewer than 2^32.
  std::size_t at = static_cast<std::size_t>((key >> 32) * slots_.size() >> 32);
  for (; slots_[at] != kNoPiece; at = at + 1 == slots_.size() ? 0 : at + 1) {
    const std::uint32_t piece = slots_[at];
    if (found != nullptr && files_[piece] == key &&
        leads_to(name_of_(piece), *found)) {
      break;
    }
  }
  return at;
}

void piece_guard::remember(std::uint32_t number, std::uint64_t key,
                           std::size_t at) {
  if (files_.size() <= number) files_.resize(std::size_t{number} + 1);
  files_[number] = key;
  slots_[at] = number;
  if (4 * ++remembered_ <= 3 * slots_.size()) return;
  // The old index goes before the new one is built from files_, so that the
  // two are never held at once.
  const std::size_t size = slots_.size() + slots_.size() / 4;
  if (size >= kNoPiece) throw std::bad_alloc();
  std::vector<std::uint32_t>().swap(slots_);
  slots_.assign(size, kNoPiece);
  for (std::size_t piece = 0; piece < files_.size(); ++piece) {
    if (files_[piece] == 0) continue;
    slots_[probe(files_[piece], nullptr)] = static_cast<std::uint32_t>(piece);
  }
}

refusal piece_guard::admit(std::int64_t number, const file_facts& found) {
  switch (found.form) {
    case name_form::kDevice:
      return "Windows reserves this name for a device";
    case name_form::kStream:
      return "Windows takes a ':' in a name for a stream or a device";
    case name_form::kDevicePath:
      return "Windows keeps names that begin \\\\.\\, \\\\?\\ or \\??\\ for "
             "its devices";
    case name_form::kFile:
      break;
  }
  // What this run's open made is its own, whatever identity it was given.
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
  if (number >= kNoPiece) throw std::bad_alloc();  // 32 GiB of files_
  const std::uint64_t key = key_of(found);
  // An earlier piece whose file is gone may have left its identity to the
  // file this open made, and is no longer where its name leads: this piece
  // is remembered beside it.
  const std::size_t at = probe(key, found.created ? nullptr : &found);
  if (slots_[at] != kNoPiece) {
    return "it is " + quote_name(name_of_(slots_[at])) + kPieceOfThisRun;
  }
  remember(static_cast<std::uint32_t>(number), key, at);
  return std::nullopt;
}

std::optional<std::int64_t> piece_guard::piece_at(
    const file_facts& found) const {
  const std::size_t at = probe(key_of(found), &found);
  if (slots_[at] == kNoPiece) return std::nullopt;
  return slots_[at];
}

}  // namespace quorle_cut
