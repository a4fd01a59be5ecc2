#include "libraries/uninstaller/Uninstaller.h"

#include "libraries/uninstaller/UninstallRecord.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/WindowsNames.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <sys/stat.h>

namespace uninstaller {
namespace {

using platform::err::DirNotEmpty;
using platform::err::FileNotFound;
using platform::err::KeyHasChildren;
using platform::err::PathNotFound;

void foldInto(std::string_view text, std::string& out) {
    for (char c : text) out += c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

std::string foldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    foldInto(text, out);
    return out;
}

// Entries that are the same without regard to case have the same key; so do paths of files and
// folders that differ only in their separators. In a registry key "/" is part of a name. Written
// into `out`, whose room is kept from one entry to the next.
void foldedKey(uint8_t type, std::string_view name, std::string_view value, std::string& out) {
    out.clear();
    out += char(type);
    out += '\0';
    const std::size_t at = out.size();
    foldInto(name, out);
    if (type == record::File || type == record::Folder) std::replace(out.begin() + std::ptrdiff_t(at), out.end(), '/', '\\');
    out += '\0';
    foldInto(value, out);
}

bool isMissing(uint32_t code) { return code == FileNotFound || code == PathNotFound; }

// The folder part and the last name of a file's path.
std::pair<std::string_view, std::string_view> splitPath(std::string_view path) {
    const std::size_t slash = path.find_last_of("\\/");
    if (slash == std::string_view::npos) return {{}, path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// The record file as it is now: its size and time of last change, which a rewrite or a new
// installation's record changes. Nullopt when it cannot be looked at.
using RecordStamp = std::array<uint8_t, 16>;
std::optional<RecordStamp> recordStamp(const platform::Machine& machine, std::string_view recordPath) {
    auto host = machine.hostPath(recordPath);
    struct stat st {};
    if (!host || ::stat(host->c_str(), &st) != 0) return std::nullopt;
    const uint64_t fields[2] = {uint64_t(st.st_size),
                                uint64_t(st.st_mtim.tv_sec) * 1000000000u + uint64_t(st.st_mtim.tv_nsec)};
    RecordStamp stamp{};
    for (size_t i = 0; i < 16; ++i) stamp[i] = uint8_t(fields[i / 8] >> (8 * (i % 8)));
    return stamp;
}

class Remover {
public:
    explicit Remover(const platform::Machine& machine)
        : files_(machine, platform::WriteScope::MachineDrives), registry_(machine) {}

    // Until its commit, the registry's changes are kept in memory and written at once.
    platform::Result<platform::RegistryBatch> beginBatch() { return registry_.beginBatch(); }
    const platform::Registry& registry() const { return registry_; }

    // An earlier run of this record that died after its counts went down left a note naming the
    // record as it still is: its counts are not counted down again. A note of a record that has
    // changed since (rewritten, or a new installation's) only goes.
    void readNote(std::string_view recordPath, const std::optional<RecordStamp>& stamp) {
        stamp_ = stamp;
        noteName_ = platform::foldPath(recordPath);
        auto note = registry_.queryValue(platform::RegRoot::LocalMachine, CountedDownKey, noteName_);
        if (!note) return;
        countsDone_ = stamp && note->data.size() == stamp->size() &&
                      std::equal(stamp->begin(), stamp->end(), note->data.begin());
        noteFound_ = true;
    }
    // Without a batch every count is written on its own: the note then goes first, before the
    // first count, so that a run killed between them leaves counts too high (files kept for
    // good) and never too low (a file removed that another product uses).
    void countAlone() { alone_ = true; }
    // In the batch that carries the counts: whether this run counted anything down, noted.
    void noteCountsDown() {
        if (!countedDown_ || alone_ || !stamp_) return;
        (void)writeNote();
    }
    // Once the record is rewritten or gone, the note has served; with the record as it was, it
    // stays for the next run. The note's key goes with its last value, and so do the levels
    // above it that hold nothing else.
    void dropNote(const std::optional<RecordStamp>& stampBefore, const std::optional<RecordStamp>& stampNow) {
        if (!noteFound_ || (stampNow && stampNow == stampBefore)) return;
        constexpr auto hklm = platform::RegRoot::LocalMachine;
        auto batch = registry_.beginBatch();
        (void)registry_.deleteValue(hklm, CountedDownKey, noteName_);
        std::string key = CountedDownKey;
        for (int level = 0; level < 3; ++level) {
            auto values = registry_.values(hklm, key);
            auto subkeys = registry_.subkeys(hklm, key);
            if (!values || !subkeys || !values->empty() || !subkeys->empty()) break;
            if (!registry_.deleteKey(hklm, key)) break;
            key.resize(key.rfind('\\'));
        }
        if (batch) (void)batch->commit();
    }

    // The names that have a shared count, read once: most files have none, and need no query.
    void readSharedCounts() {
        counted_.clear();
        if (auto values = registry_.values(platform::RegRoot::LocalMachine, SharedDllsKey))
            for (const auto& v : *values) counted_.insert(foldCase(v.name));
    }

    // False when the entry must stay in the record: it failed, or it may still go on a later run.
    // `hive` tells the root whose hive it changed (a key, a value or a shared count), if any.
    // With `shared`, another registered product lists the entry too: it stays for that one, and
    // only a shared file's count (this installation's use of it) goes down.
    // `holders`: the other records that list it, whose uses of a shared count stay.
    bool remove(const Entry& e, bool shared, uint32_t holders, std::optional<platform::RegRoot>& hive) {
        const size_t before = problems.size();
        hive.reset();
        if (shared) {
            if (e.type == record::File) {
                const Count count = countDown(e.name, holders);
                if (count == Count::Lowered || count == Count::Last) hive = platform::RegRoot::LocalMachine;
            }
            return problems.size() == before;
        }
        if (e.type > record::Folder) hive = static_cast<platform::RegRoot>(e.type - 1);
        bool gone = true;
        if (e.type == record::File) {
            if (removeFile(e.name)) hive = platform::RegRoot::LocalMachine;
        } else if (e.type == record::Folder) gone = removeFolder(e.name);
        else gone = removeRegistry(static_cast<platform::RegRoot>(e.type - 1), e.name, e.value);
        return gone && problems.size() == before;
    }

    // The registration goes last, and only when everything else went: the keys that name this
    // record, whatever their names; another product's key stays, even one of the same name.
    void unregister(const std::vector<std::string>& names) {
        constexpr auto hklm = platform::RegRoot::LocalMachine;
        for (const auto& name : names) {
            const std::string key = std::string(UninstallKey) + "\\" + name;
            if (auto values = registry_.values(hklm, key)) {
                for (const auto& v : *values) note(registry_.deleteValue(hklm, key, v.name), key + "\\" + v.name);
            }
            auto s = registry_.deleteKey(hklm, key);
            if (s.code() != KeyHasChildren) note(s, "key " + key);
        }
    }

    // The record is not the one its product registered: it holds none of the shared counts,
    // and a file that has one stays for whoever counted it.
    void holdNoCounts() { holdsCounts_ = false; }

    void removeRecord(const std::string& path) { note(files_.remove(path), path); }

    std::vector<std::string> problems;
    std::vector<std::pair<std::string, std::vector<std::string>>> kept;

private:
    enum class Count { None, Lowered, Last, Kept };

    platform::Status writeNote() {
        constexpr auto hklm = platform::RegRoot::LocalMachine;
        if (auto made = registry_.createKey(hklm, CountedDownKey); !made) return made.error();
        platform::Status s = registry_.setValue(hklm, CountedDownKey, noteName_, platform::regtype::Binary, *stamp_);
        if (s) noteWritten_ = noteFound_ = true;
        return s;
    }

    void note(const platform::Status& s, const std::string& what) {
        if (!s.ok() && !isMissing(s.code())) problems.push_back(what + ": " + s.error().text);
    }

    // A shared file's count goes down by this installation's use: None when it has no count (or
    // what is left of it is the other records' uses), Last when this was its last use (the count
    // is gone), Kept when it could not go down. It never goes below `holders`, the uses of the
    // other records that list the file: a record that lists a file it never counted takes no
    // other product's use.
    Count countDown(const std::string& path, uint32_t holders = 0) {
        if (counted_.empty() || !counted_.contains(foldCase(path))) return Count::None;
        // Counted down by an earlier run of this record already, or never counted by it (a copy):
        // a count left is another's use.
        if (countsDone_ || !holdsCounts_) return Count::Lowered;
        auto count = registry_.queryValue(platform::RegRoot::LocalMachine, SharedDllsKey, path);
        if (!count || count->type != platform::regtype::Dword || count->data.size() != 4) return Count::None;
        const uint32_t n = uint32_t(count->data[0]) | uint32_t(count->data[1]) << 8 |
                           uint32_t(count->data[2]) << 16 | uint32_t(count->data[3]) << 24;
        if (n <= holders) return Count::None;
        if (alone_ && !noteWritten_) {
            // Not noted, not counted: the file and its count stay for the next run.
            platform::Status noted =
                stamp_ ? writeNote() : platform::makeError(platform::err::FileNotFound, "the uninstall record");
            if (!noted) {
                problems.push_back("shared count of " + path + ": " + noted.error().text);
                return Count::Kept;
            }
        }
        countedDown_ = true;
        if (n > 1) {
            note(registry_.setDword(platform::RegRoot::LocalMachine, SharedDllsKey, path, n - 1),
                 "shared count of " + path);
            return Count::Lowered;
        }
        note(registry_.deleteValue(platform::RegRoot::LocalMachine, SharedDllsKey, path), "shared count of " + path);
        return Count::Last;
    }

    // A shared file goes only with its last use; its count is counted down otherwise. True when
    // the file had a count.
    bool removeFile(const std::string& path) {
        const Count count = countDown(path);
        if (count == Count::Lowered) return true;
        if (count == Count::Kept) return false;
        // A file that is gone already is fine; a folder that has taken its name is left alone.
        const auto removed = removeFileFast(path);
        if (removed.code() != platform::err::AccessDenied || !files_.isFolder(path)) note(removed, path);
        return count == Count::Last;
    }

    // The file removed through its folder held open: the folder's path is checked once for all
    // its files, and each file is removed with the same in-use test as Files::remove.
    platform::Status removeFileFast(const std::string& path) {
        const auto [folderPath, name] = splitPath(path);
        if (!folderPath.empty()) {
            if (const platform::OpenFolder* folder = openFolder(folderPath)) {
                auto s = folder->removeFile(name);
                if (s.code() != platform::err::InvalidName) return s;
            }
        }
        return files_.remove(path);
    }

    // The folder held open, among the last few used; nullptr when it cannot be opened (the
    // whole path's removal then says why, file by file).
    const platform::OpenFolder* openFolder(std::string_view path) {
        key_.clear();
        foldInto(path, key_);
        std::replace(key_.begin(), key_.end(), '/', '\\');
        for (std::size_t i = 0; i < folders_.size(); ++i) {
            if (folders_[i].key != key_) continue;
            std::rotate(folders_.begin(), folders_.begin() + std::ptrdiff_t(i), folders_.begin() + std::ptrdiff_t(i) + 1);
            return folders_.front().open ? &*folders_.front().open : nullptr;
        }
        auto opened = files_.openFolder(path);
        if (folders_.size() == kOpenFolders) folders_.pop_back();
        folders_.insert(folders_.begin(), {key_, opened ? std::optional(std::move(*opened)) : std::nullopt});
        return folders_.front().open ? &*folders_.front().open : nullptr;
    }

    void closeFolder(const std::string& path) {
        const std::string key = foldCase(path);
        std::erase_if(folders_, [&](const HeldFolder& f) { return f.key == key; });
    }

    bool removeFolder(const std::string& path) {
        std::string folded = path;
        std::replace(folded.begin(), folded.end(), '/', '\\');
        closeFolder(folded);
        if (!files_.isFolder(path)) return true;
        auto s = files_.removeFolder(path);
        if (s.code() == DirNotEmpty) {
            // It still holds the user's files: they are named, folders the record keeps aside.
            std::vector<std::string> names;
            if (auto entries = files_.entries(path)) {
                for (const auto& name : *entries)
                    if (!keptFolders_.contains(foldCase(path + "\\" + name))) names.push_back(name);
            }
            keptFolders_.insert(foldCase(path));
            if (!names.empty()) kept.emplace_back(path, std::move(names));
            return false;
        }
        note(s, path);
        return true;
    }

    // A value goes; an entry without a value name stands for a key or its default value, so the
    // default value goes and the key only when nothing is left in it.
    bool removeRegistry(platform::RegRoot root, const std::string& key, const std::string& value) {
        const std::string where = std::string(platform::rootName(root)) + "\\" + key;
        note(registry_.deleteValue(root, key, value), where + "\\" + value);
        if (!value.empty()) return true;
        auto exists = registry_.keyExists(root, key);
        if (!exists || !*exists) return true;
        auto values = registry_.values(root, key);
        if (!values || !values->empty()) return false;
        auto s = registry_.deleteKey(root, key);  // refused while it has subkeys
        if (s.code() == KeyHasChildren) return false;
        note(s, where);
        return true;
    }

    struct HeldFolder {
        std::string key;  // the folder's path, folded
        std::optional<platform::OpenFolder> open;
    };
    static constexpr std::size_t kOpenFolders = 8;

    platform::Files files_;
    platform::Registry registry_;
    std::unordered_set<std::string> keptFolders_;  // without regard to case
    std::unordered_set<std::string> counted_;      // names with a shared count, folded
    std::vector<HeldFolder> folders_;              // most recently used first
    std::string key_;
    std::string noteName_;      // this record's value under CountedDownKey
    std::optional<RecordStamp> stamp_;  // the record as this run found it
    bool countsDone_ = false;   // an earlier run's counts are down: none goes down again
    bool holdsCounts_ = true;   // false for a copy of a record that another registration names
    bool countedDown_ = false;  // this run counted something down
    bool noteFound_ = false;    // a note of this record is in the registry (or in the batch)
    bool noteWritten_ = false;  // this run's note, naming the record as it found it
    bool alone_ = false;        // no batch: each change is written on its own
};

std::string rewriteRecord(const std::filesystem::path& host, const UninstallRecord& left) {
    const std::vector<uint8_t> bytes = encodeUninstallRecord(left);
    std::filesystem::path temp = host;
    temp += ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.flush()) return "the uninstall record cannot be updated";
    }
    std::error_code ec;
    std::filesystem::rename(temp, host, ec);
    return ec ? "the uninstall record cannot be updated: " + ec.message() : std::string();
}

}  // namespace

std::vector<RegisteredRecord> registeredRecords(const platform::Registry& registry) {
    constexpr auto hklm = platform::RegRoot::LocalMachine;
    // Setup registers "<Windows folder>\RUXUninst <record path>"; other uninstallers are not ours.
    const std::string program = foldCase(registry.machine().windowsFolder() + "\\RUXUninst ");
    std::vector<RegisteredRecord> out;
    auto names = registry.subkeys(hklm, UninstallKey);
    if (!names) return out;
    for (const auto& name : *names) {
        auto command = registry.queryValue(hklm, std::string(UninstallKey) + "\\" + name, "UninstallString");
        if (!command || (command->type != platform::regtype::Sz && command->type != platform::regtype::ExpandSz)) continue;
        std::string text(command->data.begin(), command->data.end());
        if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
        if (text.size() <= program.size() || foldCase(text.substr(0, program.size())) != program) continue;
        out.push_back({name, text.substr(program.size())});
    }
    return out;
}

SharedEntries findSharedEntries(const platform::Registry& registry, std::string_view recordPath,
                                const UninstallRecord& record) {
    const auto& entries = record.entries;
    SharedEntries out;
    out.repeat.assign(entries.size(), false);
    out.listed.assign(entries.size(), false);
    out.holders.assign(entries.size(), 0);
    std::vector<size_t> lastHolder(entries.size(), SIZE_MAX);  // the last other record that listed it
    // Repeats (an earlier record's entries, perhaps in another case) count once, where they were
    // first logged: a folder is undone after the files that went into it.
    std::vector<std::string> keys(entries.size());
    std::unordered_map<std::string_view, size_t> first;
    first.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        foldedKey(entries[i].type, entries[i].name, entries[i].value, keys[i]);
        out.repeat[i] = !first.emplace(keys[i], i).second;
    }
    // Each other record is read once and its entries looked up in this one's: one pass over them.
    auto folded = [](std::string_view path) {
        std::string text = foldCase(path);
        std::replace(text.begin(), text.end(), '/', '\\');
        return text;
    };
    const std::string own = folded(recordPath);
    std::string key;
    const auto others = registeredRecords(registry);
    for (size_t r = 0; r < others.size(); ++r) {
        const auto& other = others[r];
        if (folded(other.path) == own) continue;
        std::string ignored;
        // A record that is gone lists nothing; a damaged one what can still be read of it.
        auto bytes = readRecordFile(registry.machine(), other.path, ignored);
        if (!bytes) continue;
        bool any = false;
        forEachListedEntry(bytes->bytes(), [&](uint8_t type, std::string_view name, std::string_view value) {
            foldedKey(type, name, value, key);
            if (auto it = first.find(key); it != first.end()) {
                out.listed[it->second] = true;
                if (lastHolder[it->second] != r) ++out.holders[it->second];
                lastHolder[it->second] = r;
                any = true;
            }
        });
        if (any) out.products.push_back(other.displayName);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!out.repeat[i]) continue;
        out.listed[i] = out.listed[first.at(keys[i])];
        out.holders[i] = out.holders[first.at(keys[i])];
    }
    return out;
}

Outcome uninstall(const platform::Machine& machine, std::string_view recordPath) {
    std::string why;
    auto record = loadUninstallRecord(machine, recordPath, why);
    if (!record) return Outcome{.kind = Outcome::BadRecord, .message = why, .problems = {}, .kept = {}, .sharedWith = {}};
    return uninstall(machine, recordPath, *record);
}

Outcome uninstall(const platform::Machine& machine, std::string_view recordPath, const UninstallRecord& record) {
    Outcome outcome;
    // Only the machine's own drives are changed: a record that names anything else, or that lies
    // elsewhere itself, was not written by Setup and is refused as a whole.
    auto outside = [&](std::string_view path) {
        auto changeable = machine.changeablePath(path);
        return !changeable && changeable.code() == platform::err::AccessDenied;
    };
    if (outside(recordPath)) {
        outcome.kind = Outcome::BadRecord;
        outcome.message = "The uninstall record " + std::string(recordPath) +
                          " lies outside this machine's drives; nothing has been removed.";
        return outcome;
    }
    // Each folder once: the files of one folder share its check.
    std::string lastFolder;
    for (const Entry& e : record.entries) {
        if (e.type != record::File && e.type != record::Folder) continue;
        const std::string_view folder = e.type == record::File ? splitPath(e.name).first : std::string_view(e.name);
        if (!folder.empty() && folder == lastFolder && e.type == record::File) continue;
        if (outside(e.name)) {
            outcome.kind = Outcome::BadRecord;
            outcome.message = "The uninstall record " + std::string(recordPath) + " names " + e.name +
                              ", which lies outside this machine's drives; nothing has been removed.";
            return outcome;
        }
        lastFolder = std::string(folder);
    }

    Remover remover(machine);
    auto batch = remover.beginBatch();  // without one, each change is written on its own
    remover.readSharedCounts();
    // A run killed after its counts went down and before its record went: it is not repeated.
    const std::optional<RecordStamp> stamp = recordStamp(machine, recordPath);
    remover.readNote(recordPath, stamp);
    if (!batch) remover.countAlone();
    const auto& entries = record.entries;

    const SharedEntries shared = findSharedEntries(remover.registry(), recordPath, record);
    outcome.sharedWith = shared.products;
    // The registrations of this record, and whether its product is registered with another
    // record (then this one is a copy, which never counted a shared file).
    std::vector<std::string> ownKeys;
    const std::string own = platform::foldPath(recordPath);
    for (const auto& registered : registeredRecords(remover.registry())) {
        if (platform::foldPath(registered.path) == own) ownKeys.push_back(registered.displayName);
        else if (foldCase(registered.displayName) == foldCase(record.displayName)) remover.holdNoCounts();
    }

    std::vector<bool> keep(entries.size());
    std::vector<std::optional<platform::RegRoot>> hives(entries.size());
    for (size_t i = entries.size(); i-- > 0;) {
        // Things were logged before they were made, parents first: undo them newest first.
        if (shared.repeat[i]) continue;
        keep[i] = !remover.remove(entries[i], shared.listed[i], shared.holders[i], hives[i]);
    }
    if (remover.problems.empty()) remover.unregister(ownKeys);
    if (batch) remover.noteCountsDown();
    if (batch) {
        if (auto s = batch->commit(); !s) {
            // What changed a hive that was not written stays for the next run.
            remover.problems.push_back("the registry: " + s.error().text);
            for (size_t i = 0; i < entries.size(); ++i)
                if (hives[i] && !batch->reached(*hives[i])) keep[i] = true;
        }
    }
    if (remover.problems.empty()) remover.removeRecord(std::string(recordPath));
    UninstallRecord left{record.displayName, {}};
    for (size_t i = 0; i < entries.size(); ++i)
        if (keep[i]) left.entries.push_back(entries[i]);
    outcome.kept = std::move(remover.kept);
    if (!remover.problems.empty()) {
        // What is gone leaves the record, so that a second run does not count a shared file down
        // twice; what failed, and folders and keys that may yet empty, stay for that run. What
        // another product lists leaves it too: it stays for that product.
        outcome.kind = Outcome::Incomplete;
        outcome.problems = std::move(remover.problems);
        auto host = machine.hostPath(recordPath);
        if (!host) outcome.problems.push_back("the uninstall record cannot be updated: " + host.error().text);
        else if (auto s = rewriteRecord(*host, left); !s.empty()) outcome.problems.push_back(s);
    }
    remover.dropNote(stamp, recordStamp(machine, recordPath));
    return outcome;
}

std::string recordPathFromArguments(int argc, char** argv) {
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) path += ' ';
        path += argv[i];
    }
    return path;
}

}  // namespace uninstaller
