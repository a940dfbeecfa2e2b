/*
 * Plays files, standard streams and consoles out of the maps and strings of one memory_platform,
 * which a test fills before a call and looks at after it. Opens and look-ups follow a name through
 * links and aliases to a file, then answer with facts and faults found under the name as spelled
 * or under the file's name. An input reads its own copy of the bytes through a string_source,
 * while outputs append straight to strings of the platform. Sources, sinks and outputs keep plain
 * pointers into the platform, so it must outlive them and stay in place.
 */
#include "textio/memory_platform.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

namespace quorle_cut {
namespace {

constexpr char kNoSpace[] = "No space left on device";
constexpr char kFolder[] = "Is a directory";

os_error missing() {
  os_error error;
  error.reason = "No such file or directory";
  error.not_found = true;
  return error;
}

// Hands out the bytes of a string, at most `chunk` at a time; fails after
// `limit` bytes, or throws std::bad_alloc after `memory_limit`. Each read
// that `chunk` cuts short counts in *short_reads.
class string_source : public byte_source {
 public:
  // The lower of the two limits goes to limit_, so one comparison finds where reading stops;
  // memory_limit_ is kept to tell which fault it is.
  string_source(const std::string* data, std::size_t chunk, std::size_t limit,
                std::size_t memory_limit, std::size_t* short_reads)
      : data_(data),
        chunk_(chunk),
        limit_(std::min(limit, memory_limit)),
        memory_limit_(memory_limit),
        short_reads_(short_reads) {}
  bool read(char* data, std::size_t size, std::size_t* got,
            os_error* error) override {
    // A fault shows only while bytes remain: 10 bytes with a limit of 10 end normally, with a
    // limit of 4 they give 4 bytes and the next read fails. Where both limits are equal, the
    // exception wins.
    if (pos_ >= limit_ && pos_ < data_->size()) {
      if (pos_ >= memory_limit_) throw std::bad_alloc();
      *got = 0;
      error->reason = "Input/output error";
      return false;
    }
    // At the end of the string this is 0, so the read succeeds with no bytes. The string may grow
    // between reads but must not shrink below pos_, or the subtraction wraps.
    std::size_t left =
        std::min(data_->size() - pos_, std::max(limit_, pos_) - pos_);
    std::size_t n = std::min({size, chunk_, left});
    // Counts only cuts made by chunk_: with a chunk of 3, asking 10 of 8 bytes left gives 3 and
    // counts; with 2 left it gives 2 and does not.
    if (n < std::min(size, left)) ++*short_reads_;
    std::memcpy(data, data_->data() + pos_, n);
    pos_ += n;
    *got = n;
    return true;
  }

 private:
  const std::string* data_;
  std::size_t chunk_;
  std::size_t limit_;
  std::size_t memory_limit_;
  std::size_t* short_reads_;
  std::size_t pos_ = 0;
};

// An opened file with the two stamps it can tell. source_ points at data_ inside the same object,
// so the object must not be copied or moved; opened_ takes the size of data_ and changed_ copies
// opened_, so the members must stay declared in this order.
class memory_input : public input_file {
 public:
  memory_input(std::string data, std::size_t chunk, std::size_t limit,
               std::size_t memory_limit, std::size_t* short_reads,
               const file_facts& facts, const memory_platform::faults& f)
      : data_(std::move(data)),
        source_(&data_, chunk, limit, memory_limit, short_reads),
        facts_(facts),
        opened_{f.opened_size == memory_platform::kNever ? data_.size()
                                                         : f.opened_size,
                1000, f.no_change_time ? 0 : 1000},
        changed_(opened_) {
    // With the default modified_by of 1, the modification time goes from 1000 to 1001; with -1000
    // it becomes 0. The size is that of the real bytes, even where opened_size made the open tell
    // another.
    if (f.changed_while_read) {
      changed_ = {data_.size(), opened_.modified + f.modified_by,
                  f.no_change_time ? 0 : opened_.changed + 1};
    }
  }
  bool read(char* data, std::size_t size, std::size_t* got,
            os_error* error) override {
    // Set before the bytes are fetched, so that a read that fails or throws counts as well.
    read_ = true;
    return source_.read(data, size, got, error);
  }
  file_id id() const override { return facts_.id; }
  // A change shows once the file has been read.
  bool stamp(file_stamp* now) override {
    *now = read_ ? changed_ : opened_;
    // Only a regular file has a stamp to go by; for other kinds the result is false.
    return facts_.kind == file_kind::kFile;
  }

 private:
  std::string data_;  // a snapshot taken at the open
  string_source source_;
  file_facts facts_;
  file_stamp opened_;
  file_stamp changed_;  // after the last read
  bool read_ = false;
};

// Appends to a string until `limit` bytes are in it in all.
bool append_limited(std::string* out, const char* data, std::size_t size,
                    std::size_t limit, os_error* error) {
  // The limit counts what the string already holds: with 6 bytes in it and a limit of 10, a write
  // of 7 appends 4 and then fails, and those 4 stay.
  std::size_t room = limit > out->size() ? limit - out->size() : 0;
  out->append(data, std::min(size, room));
  if (size <= room) return true;
  error->reason = kNoSpace;
  return false;
}

// Fails its close with `close_reason` when that is not empty.
class memory_output : public output_file {
 public:
  memory_output(std::string* data, std::size_t limit, std::string close_reason)
      : data_(data), limit_(limit), close_reason_(std::move(close_reason)) {}
  bool write(const char* data, std::size_t size, os_error* error) override {
    return append_limited(data_, data, size, limit_, error);
  }
  // An open keeps the old bytes and writes append to them, so replacing a file needs this call
  // first. It also gives back the room the old bytes took from the limit.
  bool truncate(os_error*) override {
    data_->clear();
    return true;
  }
  bool close(os_error* error) override {
    if (close_reason_.empty()) return true;
    error->reason = close_reason_;
    return false;
  }

 private:
  std::string* data_;
  std::size_t limit_;
  std::string close_reason_;
};

}  // namespace

// A named class of its own lets the header declare it, as string_source is known only inside this
// .cc file.
class memory_platform::stdin_source : public string_source {
 public:
  using string_source::string_source;
};

// Reads the owner's limit at the time of each write, so a test may change it between writes. The
// character form has no limit and decodes each write by itself, carrying no bytes over to the
// next.
class memory_platform::stdout_sink : public byte_sink {
 public:
  stdout_sink(memory_platform* owner, bool characters)
      : owner_(owner), characters_(characters) {}
  bool write(const char* data, std::size_t size, os_error* error) override {
    if (!characters_) {
      return append_limited(&owner_->standard_output_data, data, size,
                            owner_->standard_output_limit, error);
    }
    owner_->standard_output_characters += owner_->shown({data, size});
    return true;
  }

 private:
  memory_platform* owner_;
  bool characters_;
};

memory_platform::memory_platform()
    : stdout_(new stdout_sink(this, false)),
      stdout_characters_(new stdout_sink(this, true)) {}
// Defined here because the unique_ptr members can delete their classes only where these are
// complete.
memory_platform::~memory_platform() = default;

// Links are followed first, then a single alias; an alias that leads to a link is not followed
// further. With l -> m, m -> n and the alias n -> f, l gives f. The bound of 64 hops ends a loop
// such as a -> b -> a.
std::string memory_platform::resolve(const std::string& name) const {
  std::string named = name;
  for (int hops = 0; hops < 64; ++hops) {
    auto link = symbolic_links.find(named);
    if (link == symbolic_links.end()) break;
    named = link->second;
  }
  auto alias = same_file.find(named);
  return alias == same_file.end() ? named : alias->second;
}

// Takes a resolved name. A FIFO or folder may stand in `kinds` alone, so both maps count.
bool memory_platform::exists(const std::string& file) const {
  return files.count(file) != 0 || kinds.count(file) != 0;
}

// Identity, kind and size are looked up by the resolved file, but form and link facts by the name
// as spelled, since they belong to that name and not to what it leads to.
file_facts memory_platform::facts_of(const std::string& name) const {
  const std::string file = resolve(name);
  file_facts facts;
  auto id = ids.find(file);
  if (id != ids.end()) {
    facts.id = id->second;
  } else {
    facts.id.volume = 1;
    // Hashing the resolved name gives all spellings of one file the same identity.
    facts.id.index = std::hash<std::string>()(file);
  }
  auto kind = kinds.find(file);
  facts.kind = kind == kinds.end() ? file_kind::kFile : kind->second;
  auto form = name_forms.find(name);
  if (form != name_forms.end()) {
    facts.kind = file_kind::kDevice;
    facts.form = form->second;
  }
  // Must follow the form lookup above, which can turn the kind into a device.
  facts.off_disk = windows_handles && facts.kind != file_kind::kFile &&
                   facts.kind != file_kind::kFolder;
  auto data = files.find(file);
  if (facts.kind == file_kind::kFile && data != files.end()) {
    facts.size = data->second.size();
  }
  // The entry is the identity of the name itself: the file's own, unless the name is a symbolic
  // link, which has one apart from its target. link_target is the next hop only, not the end of
  // the chain.
  facts.entry = facts.id;
  auto link = symbolic_links.find(name);
  if (link != symbolic_links.end()) {
    facts.is_link = true;
    facts.link_target = link->second;
    auto own = ids.find(name);
    facts.entry = own != ids.end() ? own->second
                                   : file_id{1, std::hash<std::string>()(name)};
  }
  return facts;
}

std::unique_ptr<input_file> memory_platform::system_open_read(
    const char* c_name, os_error* error) {
  const std::string name = c_name;
  // Faults go by the name as spelled, and are tried before the file is looked for, so a missing
  // name can fail with a chosen reason too. The lookup adds an empty entry for a new name.
  const faults& f = fault[name];
  if (!f.open_fails.empty()) {
    error->reason = f.open_fails;
    return nullptr;
  }
  const std::string file = resolve(name);
  if (!exists(file)) {
    *error = missing();
    return nullptr;
  }
  const file_facts facts = facts_of(name);
  if (facts.kind == file_kind::kFolder) {
    error->reason = kFolder;
    error->folder = true;
    return nullptr;
  }
  // A name known only by its kind, such as a FIFO without an entry in `files`, reads as empty.
  auto data = files.find(file);
  return std::make_unique<memory_input>(
      data == files.end() ? std::string() : data->second, read_chunk,
      f.read_fails_after, f.memory_fails_after, &short_reads, facts, f);
}

std::unique_ptr<output_file> memory_platform::system_open_write(
    const char* c_name, file_facts* facts, os_error* error) {
  const std::string name = c_name;
  // Noted before the checks, so refused opens are listed too.
  created.push_back(name);
  const faults& f = fault[name];
  if (!f.create_fails.empty()) {
    error->reason = f.create_fails;
    return nullptr;
  }
  const std::string file = resolve(name);
  if (!f.saved_by_rename.empty() && !exists(file)) {
    // The old identity must be read before it is replaced. If the saved file had {1, 7}, it now
    // gets {1, ~7}, which always differs, and the file about to be made gets {1, 7}.
    const file_id freed = facts_of(f.saved_by_rename).id;
    ids[resolve(f.saved_by_rename)] = {freed.volume, ~freed.index};
    ids[file] = freed;
  }
  *facts = facts_of(name);
  // Returns without a reason in *error; facts->form tells the caller why nothing was opened.
  if (facts->form != name_form::kFile) return nullptr;
  // Comes after `file` and the facts are settled: this open still writes to the shared file, while
  // later look-ups of the name no longer lead there.
  if (f.gone_after_open) same_file.erase(name);
  // Denial goes by the resolved file, unlike the faults above. Adding an entry to a std::map moves
  // no other, so `f` stays valid.
  if (!fault[file].write_denied.empty()) {
    error->reason = fault[file].write_denied;
    return nullptr;
  }
  // Must be worked out before files[file] below makes the entry. A file made through a dangling
  // link does not count as created.
  facts->created = !exists(file) && symbolic_links.count(name) == 0;
  if (exists(file) && facts->kind == file_kind::kFolder) {
    error->reason = kFolder;
    return nullptr;
  }
  // POSIX systems refuse to open a socket by name with this same reason.
  if (facts->kind == file_kind::kSocket) {
    error->reason = "No such device or address";
    return nullptr;
  }
  return std::make_unique<memory_output>(&files[file], f.write_limit,
                                         f.close_fails);
}

look_up_answer memory_platform::system_look_up(const char* c_name,
                                               file_facts* facts,
                                               os_error* error, bool access) {
  const std::string name = c_name;
  const std::string file = resolve(name);
  *facts = facts_of(name);
  // Filled in before the existence check, so it also tells whether a file not there yet could be
  // made.
  if (access) facts->write_denied = fault[file].write_denied;
  if (!exists(file)) {
    // A file not made yet has no identity, so the one made up from its name is dropped. A dangling
    // link keeps its entry, for the link itself exists: with l -> new.txt, made_at is new.txt.
    facts->id = file_id();
    if (!facts->is_link) facts->entry = file_id();
    facts->made_at = file;
    return look_up_answer::kWouldCreate;
  }
  if (facts->kind == file_kind::kFolder) {
    error->reason = kFolder;
    error->folder = true;
    return look_up_answer::kFailed;
  }
  return look_up_answer::kExists;
}

bool memory_platform::standard_stream_facts(standard_stream which,
                                            file_facts* facts) {
  const std::string& file =
      which == standard_stream::kInput    ? standard_input_file
      : which == standard_stream::kOutput ? standard_output_file
                                          : standard_error_file;
  if (!file.empty()) {
    *facts = facts_of(file);
    return true;
  }
  // Not a file: a terminal, or a pipe.
  *facts = file_facts();
  // Volume 0 keeps the streams apart from files with made-up identities, which are on volume 1;
  // the index tells the streams from each other.
  facts->id.volume = 0;
  facts->id.index = static_cast<std::uint64_t>(which) + 1;
  facts->console = which == standard_stream::kInput    ? standard_input_console
                   : which == standard_stream::kOutput ? standard_output_console
                                                       : true;
  facts->kind = facts->console ? file_kind::kDevice : file_kind::kFifo;
  return true;
}

byte_source& memory_platform::standard_input() {
  // Made at the first call, so chunk and fault limits must be set before it; later changes to them
  // are not seen. Later calls go on from the same position, and so does console_input(), which
  // hands out this source.
  if (stdin_ == nullptr) {
    stdin_ = std::make_unique<stdin_source>(
        &standard_input_data, read_chunk, standard_input_fails_after,
        standard_input_memory_fails_after, &short_reads);
  }
  return *stdin_;
}

byte_sink& memory_platform::standard_output() { return *stdout_; }

byte_source* memory_platform::console_input() {
  return character_consoles && standard_input_console ? &standard_input()
                                                      : nullptr;
}

// Standard error is not held in memory: the report function takes it.
byte_sink* memory_platform::console_output(standard_stream which) {
  return character_consoles && standard_output_console &&
                 which == standard_stream::kOutput
             ? stdout_characters_.get()
             : nullptr;
}

std::unique_ptr<byte_sink> memory_platform::open_terminal() {
  if (!terminal) return nullptr;
  return std::make_unique<memory_output>(&terminal_shown, kNever, "");
}

// ASCII stays itself; any other character takes its bytes from the table.
// Without a code page, as on POSIX, text stays as it is.
bool memory_platform::to_code_page(const std::string& utf8,
                                   std::string* bytes) {
  if (system_code_page == 0) {
    *bytes = utf8;
    return true;
  }
  bytes->clear();
  for (std::size_t at = 0; at < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[at]);
    // The lead byte gives the length, which takes valid UTF-8 for granted: in "a\xC3\xBC", 0x61 is
    // below 0x80 and takes 1 byte, 0xC3 is below 0xE0 and takes 2.
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                                             : 4;
    const std::string character = utf8.substr(at, length);
    auto found = code_page_bytes.find(character);
    // On failure *bytes keeps what was converted before the character that is lacking.
    if (length > 1 && found == code_page_bytes.end()) return false;
    *bytes += length > 1 ? found->second : character;
    at += length;
  }
  return true;
}

// Goes the way back from to_code_page(): with "\xFC" in the table for ü, "\xFCb" gives ü and b,
// while a high byte with no match gives U+FFFD and is passed over alone.
std::string memory_platform::shown(std::string_view text) const {
  if (utf8_names) return std::string(text);
  std::string characters;
  while (!text.empty()) {
    std::string character = "\xEF\xBF\xBD";
    std::size_t length = 1;
    if (static_cast<unsigned char>(text[0]) < 0x80) {
      character = text.substr(0, 1);
    }
    // The last match in the map's order wins. Table entries need at least one byte, as a match of
    // length 0 would keep the outer loop from moving on.
    for (const auto& known : code_page_bytes) {
      if (text.substr(0, known.second.size()) == known.second) {
        character = known.first;
        length = known.second.size();
      }
    }
    characters += character;
    text.remove_prefix(length);
  }
  return characters;
}

}  // namespace quorle_cut
