#include "platform/RunJournal.h"

#include "platform/FdIo.h"
#include "platform/WindowsNames.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace platform::journal {
namespace {

constexpr std::string_view kHeader = "RUXRUN\t1\t";

void escapeInto(std::string_view text, std::string& out) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || c == '%') {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return fields;
}

std::optional<uint32_t> number(std::string_view text) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > 0xFFFFFFFFull) return std::nullopt;
    return uint32_t(v);
}

bool isMissing(uint32_t code) { return code == err::FileNotFound || code == err::PathNotFound; }


std::string registryName(RegRoot root, std::string_view key, std::string_view value = {}) {
    std::string out = std::string(rootName(root)) + "\\" + std::string(key);
    if (!value.empty()) out += "\\" + std::string(value);
    return out;
}

}  // namespace

std::string encodeHeader(std::string_view displayName) {
    std::string line(kHeader);
    escapeInto(displayName, line);
    line += '\n';
    return line;
}

std::string encodeChange(const Change& c) {
    std::string line(1, c.kind);
    auto field = [&](std::string_view text) {
        line += '\t';
        escapeInto(text, line);
    };
    auto root = [&] { field(std::to_string(static_cast<unsigned>(c.root))); };
    switch (c.kind) {
        case change::TempFile:
        case change::NotOurs:
        case change::NewFile:
        case change::NewFolder: field(c.path); break;
        case change::NewKey:
            root();
            field(c.path);
            break;
        case change::NewValue:
            root();
            field(c.path);
            field(c.other);
            break;
        case change::OldValue: {
            root();
            field(c.path);
            field(c.other);
            field(std::to_string(c.type));
            static constexpr char hex[] = "0123456789ABCDEF";
            line += '\t';
            for (uint8_t b : c.data) {
                line += hex[b >> 4];
                line += hex[b & 15];
            }
            break;
        }
        case change::Replaced:
        case change::Moved:
            field(c.path);
            field(c.other);
            break;
        default: break;
    }
    line += '\n';
    return line;
}

std::optional<Change> decodeChange(std::string_view line) {
    if (line.empty()) return std::nullopt;
    const auto fields = splitFields(line);
    if (fields[0].size() != 1) return std::nullopt;
    Change c;
    c.kind = fields[0][0];
    auto text = [&](std::size_t i) { return unescape(fields[i]); };
    auto root = [&](std::size_t i) -> bool {
        auto n = number(fields[i]);
        if (!n || *n < 1 || *n > 4) return false;
        c.root = static_cast<RegRoot>(*n);
        return true;
    };
    switch (c.kind) {
        case change::Complete: return fields.size() == 1 ? std::optional(c) : std::nullopt;
        case change::TempFile:
        case change::NotOurs:
        case change::NewFile:
        case change::NewFolder: {
            if (fields.size() != 2) return std::nullopt;
            auto p = text(1);
            if (!p || p->empty()) return std::nullopt;
            c.path = std::move(*p);
            return c;
        }
        case change::NewKey: {
            if (fields.size() != 3 || !root(1)) return std::nullopt;
            auto k = text(2);
            if (!k || k->empty()) return std::nullopt;
            c.path = std::move(*k);
            return c;
        }
        case change::NewValue:
        case change::OldValue: {
            if (fields.size() != (c.kind == change::NewValue ? 4u : 6u) || !root(1)) return std::nullopt;
            auto k = text(2), v = text(3);
            if (!k || !v || k->empty()) return std::nullopt;
            c.path = std::move(*k);
            c.other = std::move(*v);
            if (c.kind == change::NewValue) return c;
            auto type = number(fields[4]);
            const std::string_view hex = fields[5];
            if (!type || hex.size() % 2 != 0) return std::nullopt;
            c.type = *type;
            for (std::size_t i = 0; i < hex.size(); i += 2) {
                const int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
                if (hi < 0 || lo < 0) return std::nullopt;
                c.data.push_back(uint8_t(hi * 16 + lo));
            }
            return c;
        }
        case change::Replaced:
        case change::Moved: {
            if (fields.size() != 3) return std::nullopt;
            auto p = text(1), o = text(2);
            if (!p || !o || p->empty() || o->empty()) return std::nullopt;
            c.path = std::move(*p);
            c.other = std::move(*o);
            return c;
        }
        default: return std::nullopt;
    }
}

std::optional<JournalText> parseJournal(std::string_view text) {
    const std::size_t firstEnd = text.find('\n');
    if (firstEnd == std::string_view::npos || !text.starts_with(kHeader)) return std::nullopt;
    JournalText out;
    auto name = unescape(text.substr(kHeader.size(), firstEnd - kHeader.size()));
    if (!name) return std::nullopt;
    out.displayName = std::move(*name);
    std::size_t at = firstEnd + 1;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) break;  // cut off as the process ended: never acted on
        if (auto c = decodeChange(text.substr(at, end - at))) out.changes.push_back(std::move(*c));
        else out.changes.push_back(Change{});  // unreadable: kind 0, reported by the undo
        at = end + 1;
    }
    return out;
}

std::vector<std::string> undoChanges(Files& files, Registry& registry, const std::vector<Change>& changes) {
    std::vector<std::string> problems;
    auto note = [&](const Status& s, const std::string& what) {
        if (!s.ok() && !isMissing(s.code())) problems.push_back(what + ": " + s.error().text);
    };
    std::unordered_set<std::string> notOurs;
    for (const auto& c : changes)
        if (c.kind == change::NotOurs) notOurs.insert(foldPath(c.path));
    // Every registry change of the undo reaches the hives at once, at the end.
    auto batch = registry.beginBatch();
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        const Change& c = *it;
        switch (c.kind) {
            case change::TempFile:
                if (!notOurs.contains(foldPath(c.path))) note(files.remove(c.path), c.path);
                break;
            case change::NewFile: {
                // A folder that has taken the name since is not the run's file.
                auto s = files.remove(c.path);
                if (s.code() != err::AccessDenied || !files.isFolder(c.path)) note(s, c.path);
                break;
            }
            case change::NewFolder:
                // Only when empty: what others put there since stays, and the folder with it.
                if (files.isFolder(c.path)) {
                    auto s = files.removeFolder(c.path);
                    if (s.code() != err::DirNotEmpty) note(s, c.path);
                }
                break;
            case change::NewKey: {
                // A new key's default value has no change of its own when an entry set it early.
                (void)registry.deleteValue(c.root, c.path, "");
                auto subkeys = registry.subkeys(c.root, c.path);
                auto values = registry.values(c.root, c.path);
                if (subkeys && subkeys->empty() && values && values->empty())
                    note(registry.deleteKey(c.root, c.path), registryName(c.root, c.path));
                break;
            }
            case change::NewValue:
                note(registry.deleteValue(c.root, c.path, c.other), registryName(c.root, c.path, c.other));
                break;
            case change::OldValue:
                if (auto exists = registry.keyExists(c.root, c.path); exists && !*exists) {
                    if (auto made = registry.createKey(c.root, c.path); !made)
                        problems.push_back(registryName(c.root, c.path) + ": " + made.error().text);
                }
                note(registry.setValue(c.root, c.path, c.other, c.type, c.data), registryName(c.root, c.path, c.other));
                break;
            case change::Replaced:
                // The original comes back over what the run put there; one that cannot stays
                // where it waits rather than be lost.
                if (files.exists(c.other)) {
                    if (files.exists(c.path)) note(files.remove(c.path), c.path);
                    if (auto s = files.move(c.other, c.path); !s)
                        problems.push_back(c.path + " (its original waits as " + c.other + "): " + s.error().text);
                }
                break;
            case change::Moved:
                if (files.exists(c.other) && !files.exists(c.path)) note(files.move(c.other, c.path), c.path);
                break;
            case change::Complete:
            case change::NotOurs: break;
            default: problems.push_back("a line of the journal that cannot be read"); break;
        }
    }
    if (batch)
        if (auto s = batch->commit(); !s) problems.push_back("the registry: " + s.error().text);
    return problems;
}

void removeWorkFiles(Files& files, const std::vector<Change>& changes) {
    std::unordered_set<std::string> notOurs, keptForGood;
    for (const auto& c : changes) {
        if (c.kind == change::NotOurs) notOurs.insert(foldPath(c.path));
        if (c.kind == change::Moved) keptForGood.insert(foldPath(c.other));
    }
    // A file that cannot be removed harms nothing installed; the run has ended either way.
    for (const auto& c : changes) {
        if (c.kind == change::TempFile && !notOurs.contains(foldPath(c.path))) (void)files.remove(c.path);
        if (c.kind == change::Replaced && !keptForGood.contains(foldPath(c.other))) (void)files.remove(c.other);
    }
}


std::string journalStem(uint32_t number) {
    char stem[16];
    std::snprintf(stem, sizeof stem, "RUX%X", number);
    return stem;
}

bool isJournalName(std::string_view name) {
    if (name.size() < 8 || name.size() > 12) return false;
    auto upper = [](char c) { return char(std::toupper(static_cast<unsigned char>(c))); };
    auto sameAs = [&](std::string_view part, std::string_view at) {
        return std::equal(part.begin(), part.end(), at.begin(), [&](char a, char b) { return upper(a) == b; });
    };
    if (!sameAs(name.substr(0, 3), "RUX") || !sameAs(name.substr(name.size() - 4), JournalExtension)) return false;
    const std::string_view digits = name.substr(3, name.size() - 7);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return hexDigit(c) >= 0; });
}

bool holdJournal(int fd, const std::filesystem::path& host) {
    struct stat held{}, there{};
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::stat(host.c_str(), &there) == 0 &&
           held.st_ino == there.st_ino && held.st_dev == there.st_dev;
}

// ---- Runs that died ----

std::vector<UnfinishedRun> finishUnfinishedRuns(const Machine& machine) {
    std::vector<UnfinishedRun> out;
    auto folder = machine.changeablePath(machine.tempFolder());
    std::error_code ec;
    if (!folder || !std::filesystem::is_directory(*folder, ec)) return out;
    std::vector<std::filesystem::path> journals;
    for (std::filesystem::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec))
        if (isJournalName(it->path().filename().string())) journals.push_back(it->path());
    std::sort(journals.begin(), journals.end());
    Files files(machine, WriteScope::MachineDrives);
    Registry registry(machine);
    for (const auto& journal : journals) {
        const int fd = ::open(journal.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // A journal that another holds is that of a run that is alive.
        struct stat held{};
        if (!holdJournal(fd, journal) || ::fstat(fd, &held) != 0) {
            ::close(fd);
            continue;
        }
        std::string text(size_t(held.st_size), '\0');
        const ssize_t got = readFull(fd, text.data(), text.size());
        if (got < 0) {
            ::close(fd);
            continue;
        }
        text.resize(size_t(got));
        auto parsed = parseJournal(text);
        if (!parsed) {
            // The run died making its journal, before it changed anything; anything else that is
            // named like one is not ours to touch.
            if (text.empty() || std::string_view(kHeader).starts_with(text)) ::unlink(journal.c_str());
            ::close(fd);
            continue;
        }
        UnfinishedRun run;
        run.displayName = parsed->displayName;
        run.completed = std::any_of(parsed->changes.begin(), parsed->changes.end(),
                                    [](const Change& c) { return c.kind == change::Complete; });
        run.changedNothing = std::all_of(parsed->changes.begin(), parsed->changes.end(), [](const Change& c) {
            return c.kind == change::TempFile || c.kind == change::NotOurs;
        });
        if (run.completed) removeWorkFiles(files, parsed->changes);
        else run.problems = undoChanges(files, registry, parsed->changes);
        if (run.problems.empty()) ::unlink(journal.c_str());
        ::close(fd);
        out.push_back(std::move(run));
    }
    return out;
}

}  // namespace platform::journal
