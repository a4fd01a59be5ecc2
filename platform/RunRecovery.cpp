#include "platform/RunRecovery.h"

#include "platform/Registry.h"
#include "platform/WindowsNames.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace platform::journal {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// An uninstall record: the display name's length, the name, the count, then entries of a type
// byte and two fields of 260 bytes. No record of Setup's comes near the bound.
constexpr std::size_t kEntrySize = 521;
constexpr std::size_t kFieldSize = 260;
constexpr uint64_t kLongestRecord = uint64_t(1) << 30;

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return out;
}

// An entry as two products' records meet: without regard to case, and for files and folders
// without regard to the kind of separator.
std::string listedKey(uint8_t type, std::string_view name, std::string_view value) {
    std::string key(1, char(type));
    key += '\0';
    key += type <= 1 ? foldPath(name) : lowerAscii(name);
    key += '\0';
    key += lowerAscii(value);
    return key;
}

// What the other registered products' records list: a rollback leaves it for them.
class OtherRecords {
public:
    // Every record that a product registered for removal by RUXUninst names, but the one of the
    // run's own product (`own`, its display name), which the run itself writes.
    OtherRecords(const Registry& registry, std::string_view own) {
        constexpr auto hklm = RegRoot::LocalMachine;
        const Machine& machine = registry.machine();
        const std::string program = foldPath(machine.windowsFolder() + "\\RUXUninst ");
        for (const auto& name : registry.subkeys(hklm, kUninstallKey).valueOr({})) {
            if (lowerAscii(name) == lowerAscii(own)) continue;
            auto command = registry.queryValue(hklm, std::string(kUninstallKey) + "\\" + name, "UninstallString");
            if (!command || (command->type != regtype::Sz && command->type != regtype::ExpandSz)) continue;
            std::string text(command->data.begin(), command->data.end());
            if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
            if (text.size() <= program.size() || foldPath(std::string_view(text).substr(0, program.size())) != program)
                continue;
            read(machine, text.substr(program.size()));
        }
    }

    bool lists(const Change& c) const {
        if (keys_.empty()) return false;
        switch (c.kind) {
            case change::NewFile: return keys_.contains(listedKey(0, c.path, ""));
            case change::NewFolder: return keys_.contains(listedKey(1, c.path, ""));
            case change::NewKey: return keys_.contains(listedKey(uint8_t(c.root) + 1, c.path, ""));
            case change::NewValue: return keys_.contains(listedKey(uint8_t(c.root) + 1, c.path, c.other));
            default: return false;
        }
    }

private:
    // What can be read of a record: every whole entry whose type and texts are sound.
    void read(const Machine& machine, const std::string& path) {
        auto host = machine.hostPath(path);
        if (!host) return;
        const int fd = ::open(host->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st{};
        uint8_t head[4];
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > kLongestRecord ||
            ::pread(fd, head, 4, 0) != 4) {
            ::close(fd);
            return;
        }
        const uint64_t nameLength = uint64_t(head[0]) | uint64_t(head[1]) << 8 | uint64_t(head[2]) << 16 |
                                    uint64_t(head[3]) << 24;
        std::vector<char> buffer(kEntrySize * 256);
        for (uint64_t at = 8 + nameLength; at < uint64_t(st.st_size);) {
            const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), off_t(at));
            if (got < ssize_t(kEntrySize)) break;
            for (std::size_t e = 0; e + kEntrySize <= std::size_t(got); e += kEntrySize) {
                const char* entry = buffer.data() + e;
                const char* name = entry + 1;
                const char* value = entry + 1 + kFieldSize;
                const std::size_t nameEnd = strnlen(name, kFieldSize), valueEnd = strnlen(value, kFieldSize);
                if (uint8_t(entry[0]) <= 5 && nameEnd > 0 && nameEnd < kFieldSize && valueEnd < kFieldSize)
                    keys_.insert(listedKey(uint8_t(entry[0]), {name, nameEnd}, {value, valueEnd}));
            }
            at += uint64_t(got) / kEntrySize * kEntrySize;
        }
        ::close(fd);
    }

    std::unordered_set<std::string> keys_;
};

// The Windows paths of the files named like journals in a folder, in the order of their names.
std::vector<std::string> journalsIn(const Machine& machine, const std::string& folder) {
    std::vector<std::string> out;
    auto host = machine.changeablePath(folder);
    std::error_code ec;
    if (!host) return out;
    for (fs::directory_iterator it(*host, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (isJournalName(name)) out.push_back(folder + "\\" + name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A journal held open and locked as this start's to finish.
struct HeldJournal {
    int fd = -1;
    fs::path host;
    uint64_t size = 0;
    bool regular = false;
    ~HeldJournal() {
        if (fd >= 0) ::close(fd);
    }
};

enum class Hold { Held, Alive, Link, Gone };

// Opened without following a link and without waiting on a pipe, and locked.
Hold hold(const Machine& machine, const std::string& path, HeldJournal& held) {
    auto host = machine.hostPath(path);
    if (!host) return Hold::Gone;
    held.host = *host;
    held.fd = ::open(host->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (held.fd < 0) return errno == ELOOP ? Hold::Link : Hold::Gone;
    // A journal that another holds is that of a run that is alive.
    if (!holdJournal(held.fd, *host)) return Hold::Alive;
    struct stat st{};
    if (::fstat(held.fd, &st) != 0) return Hold::Gone;
    held.size = uint64_t(st.st_size);
    held.regular = S_ISREG(st.st_mode);
    return Hold::Held;
}

// A file that holds no change: torn in its first line, or that line alone. Its run made nothing.
bool holdsNoChange(const HeldJournal& held) {
    if (!held.regular || held.size > 4096) return false;
    std::string bytes(std::size_t(held.size), '\0');
    if (::pread(held.fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) return false;
    if (tornInFirstLine(bytes, held.size)) return true;
    auto text = parseJournal(bytes);
    return text && text->changes.empty() && bytes.back() == '\n';
}

// Why Setup would not change the path, or empty.
std::string pathProblem(const Machine& machine, std::string_view path) {
    if (path.size() < 3 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' ||
        (path[2] != '\\' && path[2] != '/'))
        return "it is no full path";
    std::size_t start = 3;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view level = path.substr(start, end - start);
        if (std::string why = windowsNameProblem(level); !why.empty())
            return "its level \"" + compactPath(level, 60) + "\" " + why;
        start = end + 1;
    }
    // The path is named beside it: said once.
    if (auto host = machine.changeablePath(path); !host) return reasonFor(host.error(), path);
    const std::string folder = foldPath(journalFolder(machine)) + "\\";
    if (foldPath(path).starts_with(folder)) return "it lies where runs keep their journals";
    return {};
}

bool isWorkFileName(std::string_view path) {
    const std::string name = lowerAscii(path.substr(path.find_last_of("\\/") + 1));
    if (name.ends_with(".rux.new")) return true;
    if (!name.starts_with("rux") || !name.ends_with(".tmp") || name.size() < 8 || name.size() > 11) return false;
    return std::all_of(name.begin() + 3, name.end() - 4, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

std::vector<std::string> journalProblems(const Machine& machine, std::string_view journal, const JournalText& text) {
    std::vector<std::string> problems;
    for (std::size_t i = 0; i < text.changes.size(); ++i) {
        const Change& c = text.changes[i];
        const std::string line = "line " + std::to_string(lineOfChange(i)) + " of the journal";
        // Paths shortened in their middle: a box names each problem in a few lines.
        const auto shown = [](std::string_view path) { return compactPath(path); };
        auto checkPath = [&](const std::string& path) {
            if (std::string why = pathProblem(machine, path); !why.empty())
                problems.push_back(line + " names " + shown(path) + ", which Setup may not change: " + why);
        };
        switch (c.kind) {
            case change::TempFile:
                checkPath(c.path);
                if (!isWorkFileName(c.path))
                    problems.push_back(line + " names " + shown(c.path) + " as a work file, which no run makes");
                break;
            case change::NotOurs:
            case change::NewFile:
            case change::NewFolder: checkPath(c.path); break;
            case change::Replaced:
            case change::Moved: {
                checkPath(c.path);
                const bool damagedRecord = c.kind == change::Moved && foldPath(c.other) == foldPath(c.path + ".damaged");
                if (damagedRecord) checkPath(c.other);
                else if (!isOwnCopy(journal, c.other))
                    problems.push_back(line + " keeps " + shown(c.path) + " as " + shown(c.other) +
                                       ", which is no copy of this journal's own");
                break;
            }
            case change::NewKey:
            case change::NewValue:
            case change::OldValue: {
                const std::string& key = c.path;
                if (key.starts_with('\\') || key.ends_with('\\') || key.find("\\\\") != std::string::npos)
                    problems.push_back(line + " names the key " + shown(std::string(rootName(c.root)) + "\\" + key) +
                                       ", which Windows cannot hold");
                break;
            }
            case change::Complete: break;
            default: problems.push_back(line + " cannot be read"); break;
        }
    }
    return problems;
}

std::string unfinishedDetails(const UnfinishedRun& run) {
    std::string text = firstLines(run.problems);
    if (!run.setAside.empty())
        text += "\n\nIts journal " + run.journal + " and the originals it kept have been set aside in " + run.setAside +
                "; Setup does not ask again.";
    else
        text += "\n\nIts journal " + run.journal + " stays; Setup tries again when it next starts.";
    return text;
}

std::string foreignList(const std::vector<UnfinishedRun>& runs) {
    std::vector<std::string> lines;
    for (const auto& run : runs)
        if (run.foreign) lines.push_back(run.problems.empty() ? run.journal : run.problems.front());
    return firstLines(lines);
}

std::vector<UnfinishedRun> finishUnfinishedRuns(const Machine& machine) {
    std::vector<UnfinishedRun> out;
    std::vector<std::string> journals = journalsIn(machine, journalFolder(machine));
    const std::vector<std::string> elsewhere = journalsIn(machine, machine.tempFolder());
    if (journals.empty() && elsewhere.empty()) return out;  // the usual start: nothing more is read
    Files files(machine, WriteScope::MachineDrives);
    Registry registry(machine);
    std::unordered_map<std::string, std::string> registered;  // folded journal name: display name
    if (!journals.empty()) {
        // Without the registrations no journal there can be told from another: all wait.
        auto runs = registeredRuns(registry);
        if (!runs) journals.clear();
        for (const auto& run : runs.valueOr({})) registered.emplace(foldPath(run.journalName), run.displayName);
    }

    // No run wrote it: never read as a journal, set aside so that it is told once.
    auto setAside = [&](const std::string& path, HeldJournal& held) {
        UnfinishedRun found;
        found.journal = path;
        found.foreign = true;
        auto moved = setAsideFile(files, path);
        if (moved) found.setAside = *moved;
        else found.problems.push_back(path + " cannot be set aside: " + moved.error().text);
        if (held.fd >= 0) ::close(held.fd);
        held.fd = -1;
        out.push_back(std::move(found));
    };
    // Deleted while it is still locked, so that no other start takes it up in between.
    auto remove = [&](HeldJournal& held) { ::unlink(held.host.c_str()); };

    for (const auto& journal : journals) {
        HeldJournal held;
        const std::string name = journal.substr(journal.rfind('\\') + 1);
        const Hold state = hold(machine, journal, held);
        if (state == Hold::Alive || state == Hold::Gone) continue;
        const auto ours = registered.find(foldPath(name));
        if (state == Hold::Link || !held.regular || ours == registered.end()) {
            // A run that died before it registered had changed nothing yet.
            if (state == Hold::Held && holdsNoChange(held)) remove(held);
            else setAside(journal, held);
            continue;
        }
        const std::string registeredName = ours->second;
        registered.erase(ours);
        JournalRead read = readJournal(held.fd);
        if (read.kind == JournalRead::TornFirstLine) {
            remove(held);
            (void)unregisterRun(registry, name);
            continue;
        }
        UnfinishedRun run;
        run.journal = journal;
        run.displayName = read.kind == JournalRead::Read ? read.text.displayName : registeredName;
        if (read.kind != JournalRead::Read) {
            run.problems.push_back("Its journal is not obeyed: " + read.why + ".");
        } else if (auto problems = journalProblems(machine, journal, read.text); !problems.empty()) {
            // Not a change is undone from a journal that names anything Setup would not touch.
            run.problems.push_back("Its journal is not obeyed, and nothing of it has been undone:");
            run.problems.insert(run.problems.end(), problems.begin(), problems.end());
        } else {
            const auto& changes = read.text.changes;
            run.completed = std::any_of(changes.begin(), changes.end(), [](const Change& c) { return c.kind == change::Complete; });
            run.changedNothing = std::all_of(changes.begin(), changes.end(), [](const Change& c) {
                return c.kind == change::TempFile || c.kind == change::NotOurs;
            });
            if (run.completed) {
                removeWorkFiles(files, changes);
            } else {
                std::optional<OtherRecords> others;
                if (!run.changedNothing) others.emplace(registry, run.displayName);
                run.problems = undoChanges(files, registry, changes, [&](const Change& c) { return others && others->lists(c); });
            }
        }
        if (run.problems.empty()) {
            remove(held);
        } else {
            // Told once: later starts do not ask again.
            auto moved = setAsideRun(files, journal);
            if (moved) run.setAside = *moved;
            else run.problems.push_back("its journal cannot be set aside: " + moved.error().text);
        }
        if (run.problems.empty() || !run.setAside.empty()) (void)unregisterRun(registry, name);
        out.push_back(std::move(run));
    }
    // Registrations whose journal is gone: the run ended, or died before it made its journal.
    for (const auto& run : registeredRuns(registry).valueOr({}))
        if (registered.contains(foldPath(run.journalName)) && !files.exists(journalFolder(machine) + "\\" + run.journalName))
            (void)unregisterRun(registry, run.journalName);

    for (const auto& path : elsewhere) {
        HeldJournal held;
        const Hold state = hold(machine, path, held);
        if (state == Hold::Alive || state == Hold::Gone) continue;
        if (state == Hold::Held && holdsNoChange(held)) remove(held);
        else setAside(path, held);
    }
    return out;
}

}  // namespace platform::journal
