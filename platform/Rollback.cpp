#include "platform/Rollback.h"

#include "platform/WindowsNames.h"

#include <algorithm>
#include <unordered_map>

namespace platform::journal {
namespace {

constexpr std::string_view kSharedDllsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
constexpr std::size_t kOpenFolders = 8;

bool isMissing(uint32_t code) { return code == err::FileNotFound || code == err::PathNotFound; }

std::string registryName(RegRoot root, std::string_view key, std::string_view value = {}) {
    std::string out = std::string(rootName(root)) + "\\" + std::string(key);
    if (!value.empty()) out += "\\" + std::string(value);
    return out;
}

bool sameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

// A value of SharedDLLs: a shared file's count.
bool isSharedCount(const Change& c) {
    return c.root == RegRoot::LocalMachine && sameNoCase(c.path, kSharedDllsKey) && !c.other.empty();
}

std::optional<uint32_t> dwordOf(uint32_t type, const std::vector<uint8_t>& data) {
    if (type != regtype::Dword || data.size() != 4) return std::nullopt;
    return uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
}

std::string_view folderOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

}  // namespace

Rollback::Rollback(Files& files, Registry& registry) : files_(files), registry_(registry) {
    // Without a batch each registry change is written on its own.
    if (auto batch = registry_.beginBatch()) batch_.emplace(std::move(*batch));
}

void Rollback::note(const Status& s, const std::string& what) {
    if (!s.ok() && !isMissing(s.code())) problems_.push_back(what + ": " + s.error().text);
}

void Rollback::noteRegistry(const Status& s, RegRoot root, const std::string& what) {
    note(s, what);
    if (s.ok()) registryChanges_.emplace_back(root, what);
}

Rollback::HeldFolder* Rollback::folder(std::string_view path) {
    const std::string key = foldPath(path);
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        if (folders_[i].key != key) continue;
        std::rotate(folders_.begin(), folders_.begin() + std::ptrdiff_t(i), folders_.begin() + std::ptrdiff_t(i) + 1);
        return &folders_.front();
    }
    HeldFolder held;
    held.key = key;
    auto opened = files_.openFolder(path);
    if (opened) held.open.emplace(std::move(*opened));
    else held.missing = isMissing(opened.code());
    if (folders_.size() == kOpenFolders) folders_.pop_back();
    folders_.insert(folders_.begin(), std::move(held));
    return &folders_.front();
}

void Rollback::forgetFolder(std::string_view path) {
    const std::string key = foldPath(path);
    std::erase_if(folders_, [&](const HeldFolder& f) { return f.key == key; });
}

void Rollback::forgetNames(std::string_view file) {
    const std::string key = foldPath(folderOf(file));
    for (auto& f : folders_)
        if (f.key == key) f.names.reset(), f.missing = false;
}

// Through its folder held open: the folder's path is checked once for all its files, a folder
// that is not there has none of them, and names that are not there are told from its listing.
Status Rollback::removeFile(const std::string& path) {
    const std::string_view folderPath = folderOf(path);
    if (folderPath.empty()) return files_.remove(path);
    HeldFolder* held = folder(folderPath);
    const std::string_view name = std::string_view(path).substr(folderPath.size() + 1);
    if (held->missing) return makeError(err::PathNotFound, path);
    if (!held->open) return files_.remove(path);  // the whole path says why
    if (held->names && !held->names->contains(foldPath(name))) return makeError(err::FileNotFound, path);
    Status s = held->open->removeFile(name);
    if (s.code() == err::InvalidName) return files_.remove(path);
    if (s.code() == err::FileNotFound && !held->names) {
        std::unordered_set<std::string> names;
        for (const auto& entry : files_.entries(folderPath).valueOr({})) names.insert(foldPath(entry));
        held->names = std::move(names);
    }
    return s;
}

void Rollback::lowerCount(const Change& c, uint32_t uses, uint32_t target) {
    auto now = registry_.queryValue(c.root, c.path, c.other);
    const auto count = now ? dwordOf(now->type, now->data) : std::nullopt;
    if (!count || target >= *count) return;
    const uint32_t lowered = std::max({target, *count - 1, uses});
    if (lowered >= *count) return;
    const Status s = lowered == 0 ? registry_.deleteValue(c.root, c.path, c.other)
                                  : registry_.setDword(c.root, c.path, c.other, lowered);
    noteRegistry(s, c.root, registryName(c.root, c.path, c.other));
}

void Rollback::undo(const std::vector<Change>& changes, const OtherProducts* others) {
    others_ = others;
    auto listed = [&](const Change& c) { return others_ && others_->lists(c); };
    auto owned = [&](const Change& c) { return others_ && others_->owns(c); };
    auto usesOf = [&](const Change& c) { return others_ && isSharedCount(c) ? others_->usesOf(c.other) : 0u; };
    std::unordered_set<std::string> notOurs;
    // Where the run kept an original of each path, in the journal's order.
    std::unordered_map<std::string, std::vector<std::size_t>> kept;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Change& c = changes[i];
        if (c.kind == change::NotOurs) notOurs.insert(foldPath(c.path));
        if (c.kind == change::Replaced) kept[foldPath(c.path)].push_back(i);
    }
    // Whether an original kept before changes[i] comes back over that path: the nearest one.
    auto originalWaits = [&](std::size_t i, const Change& c) {
        if (kept.empty()) return false;
        auto it = kept.find(foldPath(c.path));
        if (it == kept.end()) return false;
        auto after = std::lower_bound(it->second.begin(), it->second.end(), i);
        return after != it->second.begin() && files_.exists(changes[*std::prev(after)].other);
    };
    for (std::size_t i = changes.size(); i-- > 0;) {
        const Change& c = changes[i];
        switch (c.kind) {
            case change::TempFile:
                if (!notOurs.contains(foldPath(c.path)) && !owned(c)) note(removeFile(c.path), c.path);
                break;
            case change::NewFile: {
                // The original comes back over it in one step, and another product's stays.
                if (originalWaits(i, c) || listed(c) || owned(c)) break;
                // A folder that has taken the name since is not the run's file.
                auto s = removeFile(c.path);
                if (s.code() != err::AccessDenied || !files_.isFolder(c.path)) note(s, c.path);
                break;
            }
            case change::NewFolder:
                // Only when empty: what others put there since stays, and the folder with it.
                if (!listed(c) && files_.isFolder(c.path)) {
                    forgetFolder(c.path);
                    auto s = files_.removeFolder(c.path);
                    if (s.code() != err::DirNotEmpty) note(s, c.path);
                }
                break;
            case change::NewKey: {
                if (listed(c) || owned(c)) break;
                auto exists = registry_.keyExists(c.root, c.path);
                if (!exists || !*exists) break;
                // A new key's default value has no change of its own when an entry set it early.
                (void)registry_.deleteValue(c.root, c.path, "");
                auto subkeys = registry_.subkeys(c.root, c.path);
                auto values = registry_.values(c.root, c.path);
                if (subkeys && subkeys->empty() && values && values->empty())
                    noteRegistry(registry_.deleteKey(c.root, c.path), c.root, registryName(c.root, c.path));
                break;
            }
            case change::NewValue:
                if (listed(c) || owned(c)) break;
                if (const uint32_t uses = usesOf(c)) {
                    lowerCount(c, uses, 0);
                    break;
                }
                noteRegistry(registry_.deleteValue(c.root, c.path, c.other), c.root, registryName(c.root, c.path, c.other));
                break;
            case change::OldValue: {
                if (owned(c)) break;
                if (const uint32_t uses = usesOf(c)) {
                    lowerCount(c, uses, dwordOf(c.type, c.data).value_or(0));
                    break;
                }
                // As it was already: nothing to write, and nothing to fail.
                if (auto now = registry_.queryValue(c.root, c.path, c.other); now && now->type == c.type && now->data == c.data)
                    break;
                if (auto exists = registry_.keyExists(c.root, c.path); exists && !*exists) {
                    if (auto made = registry_.createKey(c.root, c.path); !made)
                        problems_.push_back(registryName(c.root, c.path) + ": " + made.error().text);
                }
                noteRegistry(registry_.setValue(c.root, c.path, c.other, c.type, c.data), c.root,
                             registryName(c.root, c.path, c.other));
                break;
            }
            case change::Replaced: {
                if (!files_.exists(c.other)) break;
                const std::string copy = c.other.substr(c.other.find_last_of("\\/") + 1);
                // Another product's record is never written over: its original waits, set aside.
                if (const std::string product = others_ ? others_->recordOf(c.path) : std::string(); !product.empty()) {
                    problems_.push_back(c.path + ": it is the uninstall record of " + product +
                                        ", which stays as it is; the original the journal names waits as " + copy);
                    break;
                }
                // The original comes back over what the run put there, in one step: one that
                // cannot leaves that file where it is, and waits where it is rather than be lost.
                forgetNames(c.path);
                if (auto s = files_.replace(c.other, c.path); !s)
                    problems_.push_back(c.path + ": its original could not be put back (" + s.error().text +
                                        "); it waits as " + copy);
                break;
            }
            case change::Moved:
                if (owned(c)) break;
                if (files_.exists(c.other) && !files_.exists(c.path)) {
                    forgetNames(c.path);
                    note(files_.move(c.other, c.path), c.path);
                }
                break;
            case change::Complete:
            case change::RolledBack:
            case change::NotOurs: break;
            default:
                problems_.push_back("line " + std::to_string(lineOfChange(i)) + " of the journal cannot be read");
                break;
        }
    }
    folders_.clear();  // the removed files' descriptors close with their folders
    others_ = nullptr;
}

void Rollback::commit() {
    if (!batch_) return;
    const Status s = batch_->commit();
    if (!s) {
        // What the hives that were not written hold of the run stays: each named.
        for (const auto& [root, what] : registryChanges_)
            if (!batch_->reached(root)) problems_.push_back(what + ": " + s.error().text);
    }
    batch_.reset();
}

std::vector<std::string> undoChanges(Files& files, Registry& registry, const std::vector<Change>& changes,
                                     const OtherProducts* others) {
    Rollback rollback(files, registry);
    rollback.undo(changes, others);
    rollback.commit();
    return rollback.problems();
}

}  // namespace platform::journal
