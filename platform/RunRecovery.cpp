#include "platform/RunRecovery.h"

#include "platform/OtherProducts.h"
#include "platform/Registry.h"
#include "platform/Rollback.h"
#include "platform/TestRunFile.h"
#include "platform/WindowsNames.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace platform::journal {
namespace {

namespace fs = std::filesystem;

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return out;
}

// The names of the files named like journals in a host folder's entries, in their order.
std::vector<std::string> journalNames(const std::vector<std::string>& entries) {
    std::vector<std::string> out;
    for (const auto& name : entries)
        if (isJournalName(name)) out.push_back(name);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.' || (e->d_name[1] != '\0' && (e->d_name[1] != '.' || e->d_name[2] != '\0')))
            names.emplace_back(e->d_name);
    ::closedir(dir);
    return names;
}

// A journal held open and locked as this start's to finish.
struct HeldJournal {
    int fd = -1;
    bool writable = false;
    fs::path host;
    uint64_t size = 0;
    bool regular = false;
    ~HeldJournal() {
        if (fd >= 0) ::close(fd);
    }
};

enum class Hold { Held, Alive, Link, Gone };

// Opened without following a link and without waiting on a pipe, and locked; open for writing
// where it can be, so that its rollback can be marked whole.
Hold hold(const fs::path& host, HeldJournal& held) {
    held.host = host;
    held.fd = ::open(host.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    held.writable = held.fd >= 0;
    if (held.fd < 0 && errno != ELOOP) held.fd = ::open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (held.fd < 0) return errno == ELOOP ? Hold::Link : Hold::Gone;
    // A journal that another holds is that of a run that is alive.
    if (!holdJournal(held.fd, host)) return Hold::Alive;
    struct stat st{};
    if (::fstat(held.fd, &st) != 0) return Hold::Gone;
    held.size = uint64_t(st.st_size);
    held.regular = S_ISREG(st.st_mode);
    return Hold::Held;
}

// A file that holds no change: torn in its first line, or that line alone. Its run made nothing.
bool holdsNoChange(int fd, uint64_t size) {
    if (size > 4096) return false;
    std::string bytes(std::size_t(size), '\0');
    if (::pread(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) return false;
    if (tornInFirstLine(bytes, size)) return true;
    auto text = parseJournal(bytes);
    return text && text->changes.empty() && bytes.back() == '\n';
}

// A journal whose run ended, complete or rolled back whole, and was unregistered as its last step
// but one: it begins as a journal and its last line says so.
bool ofAnEndedRun(const HeldJournal& held) {
    constexpr std::string_view header = "RUXRUN\t1\t";
    if (!held.regular || held.size < header.size() + 3) return false;
    char first[header.size()], last[3];
    return ::pread(held.fd, first, sizeof first, 0) == ssize_t(sizeof first) &&
           std::string_view(first, sizeof first) == header &&
           ::pread(held.fd, last, sizeof last, off_t(held.size - 3)) == 3 && last[0] == '\n' &&
           (last[1] == change::Complete || last[1] == change::RolledBack) && last[2] == '\n';
}

// Marks the journal of a run rolled back whole, on the disk, before its registration goes: its
// last whole line then says so (a line the process was cut off in goes first).
bool markRolledBack(const HeldJournal& held, uint64_t wholeLines) {
    const char line[2] = {change::RolledBack, '\n'};
    return held.writable && ::ftruncate(held.fd, off_t(wholeLines)) == 0 &&
           ::pwrite(held.fd, line, 2, off_t(wholeLines)) == 2 && ::fdatasync(held.fd) == 0;
}

// Why Setup would not change a path, or empty. A journal names many files of each folder: each
// folder's answer is kept.
class PathChecks {
public:
    explicit PathChecks(const Machine& machine)
        : machine_(machine), journalFolder_(foldPath(journalFolder(machine)) + "\\") {}

    // `folder`: the path is a folder itself, looked at whole.
    std::string problem(std::string_view path, bool folder) {
        if (path.size() < 3 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' ||
            (path[2] != '\\' && path[2] != '/'))
            return "it is no full path";
        const std::size_t last = path.find_last_of("\\/");
        const std::string_view name = path.substr(last + 1);
        const std::string_view where = folder ? path : path.substr(0, std::max<std::size_t>(last, 3));
        const std::string& problem = folderProblem(where);
        if (!problem.empty() || folder) return problem;
        if (std::string why = windowsNameProblem(name); !why.empty())
            return "its level \"" + compactPath(name, 60) + "\" " + why;
        return {};
    }

private:
    const std::string& folderProblem(std::string_view folder) {
        std::string key = foldPath(folder);
        if (auto it = folders_.find(key); it != folders_.end()) return it->second;
        std::string why;
        // Each level below the drive's root, an empty one as well (a separator doubled or last).
        for (std::size_t start = 3; (start < folder.size() || (start == folder.size() && start > 3)) && why.empty();) {
            std::size_t end = folder.find_first_of("\\/", start);
            if (end == std::string_view::npos) end = folder.size();
            const std::string_view level = folder.substr(start, end - start);
            if (std::string bad = windowsNameProblem(level); !bad.empty())
                why = "its level \"" + compactPath(level, 60) + "\" " + bad;
            start = end + 1;
        }
        // The path is named beside it: said once.
        if (why.empty()) {
            if (auto host = machine_.changeablePath(folder); !host) why = reasonFor(host.error(), folder);
        }
        if (why.empty() && (key + "\\").starts_with(journalFolder_)) why = "it lies where runs keep their journals";
        return folders_.emplace(std::move(key), std::move(why)).first->second;
    }

    const Machine& machine_;
    const std::string journalFolder_;
    std::unordered_map<std::string, std::string> folders_;
};

bool isWorkFileName(std::string_view path) {
    const std::string name = lowerAscii(path.substr(path.find_last_of("\\/") + 1));
    if (name.ends_with(".rux.new")) return true;
    if (!name.starts_with("rux") || !name.ends_with(".tmp") || name.size() < 8 || name.size() > 11) return false;
    return std::all_of(name.begin() + 3, name.end() - 4, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// A host folder held open: its entries are reached by their names alone, in that very folder.
struct HeldFolder {
    explicit HeldFolder(const fs::path& host) : fd(::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    ~HeldFolder() {
        if (fd >= 0) ::close(fd);
    }
    int fd = -1;
};

// Files named like journals set aside one after another: the set-aside folder is looked up, made
// and opened once, and a name already taken there goes the long way.
class SetAside {
public:
    explicit SetAside(Files& files) : files_(files) {}

    // The file `name` of the folder held as `from`, which is `path`'s.
    Result<std::string> file(const std::string& path, const HeldFolder& from, const std::string& name) {
        if (!aside_) {
            auto host = files_.machine().changeablePath(setAsideFolder(files_.machine()));
            std::error_code ec;
            if (host) fs::create_directories(*host, ec);
            aside_.emplace(host ? *host : fs::path());
        }
        if (aside_->fd >= 0 && from.fd >= 0 &&
            ::renameat2(from.fd, name.c_str(), aside_->fd, name.c_str(), RENAME_NOREPLACE) == 0)
            return setAsideFolder(files_.machine()) + "\\" + name;
        return setAsideFile(files_, path);
    }

private:
    Files& files_;
    std::optional<HeldFolder> aside_;
};

}  // namespace

std::vector<std::string> journalProblems(const Machine& machine, std::string_view journal, const JournalText& text) {
    std::vector<std::string> problems;
    PathChecks paths(machine);
    for (std::size_t i = 0; i < text.changes.size(); ++i) {
        const Change& c = text.changes[i];
        auto line = [&] { return "line " + std::to_string(lineOfChange(i)) + " of the journal"; };
        // Paths shortened in their middle: a box names each problem in a few lines.
        const auto shown = [](std::string_view path) { return compactPath(path); };
        auto checkPath = [&](const std::string& path) {
            if (std::string why = paths.problem(path, c.kind == change::NewFolder); !why.empty())
                problems.push_back(line() + " names " + shown(path) + ", which Setup may not change: " + why);
        };
        switch (c.kind) {
            case change::TempFile:
                checkPath(c.path);
                if (!isWorkFileName(c.path))
                    problems.push_back(line() + " names " + shown(c.path) + " as a work file, which no run makes");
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
                    problems.push_back(line() + " keeps " + shown(c.path) + " as " + shown(c.other) +
                                       ", which is no copy of this journal's own");
                break;
            }
            case change::NewKey:
            case change::NewValue:
            case change::OldValue: {
                const std::string& key = c.path;
                if (key.starts_with('\\') || key.ends_with('\\') || key.find("\\\\") != std::string::npos)
                    problems.push_back(line() + " names the key " + shown(std::string(rootName(c.root)) + "\\" + key) +
                                       ", which Windows cannot hold");
                break;
            }
            case change::Complete:
            case change::RolledBack: break;
            default: problems.push_back(line() + " cannot be read"); break;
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
    // What test runs that died left goes first, whoever starts.
    removeDeadTestRunFiles(machine);
    const std::string folder = journalFolder(machine), temp = machine.tempFolder();
    const auto folderHost = machine.changeablePath(folder);
    const auto tempHost = machine.changeablePath(temp);
    std::vector<std::string> journals = folderHost ? journalNames(entriesOf(*folderHost)) : std::vector<std::string>();
    const std::vector<std::string> elsewhere = tempHost ? journalNames(entriesOf(*tempHost)) : std::vector<std::string>();
    if (journals.empty() && elsewhere.empty()) return out;  // the usual start: nothing more is read
    Files files(machine, WriteScope::MachineDrives);
    Registry registry(machine);
    SetAside setAside(files);
    std::unordered_map<std::string, std::string> registered;  // folded journal name: display name
    if (!journals.empty()) {
        // Without the registrations no journal there can be told from another: all wait.
        auto runs = registeredRuns(registry);
        if (!runs) journals.clear();
        for (const auto& run : runs.valueOr({})) registered.emplace(foldPath(run.journalName), run.displayName);
    }

    // No run wrote it: never read as a journal, set aside so that it is told once.
    auto setAsideForeign = [&](const std::string& path, const HeldFolder& from, const std::string& name) {
        UnfinishedRun found;
        found.journal = path;
        found.foreign = true;
        auto moved = setAside.file(path, from, name);
        if (moved) found.setAside = *moved;
        else found.problems.push_back(path + " cannot be set aside: " + moved.error().text);
        out.push_back(std::move(found));
    };
    // Deleted while it is still locked, so that no other start takes it up in between.
    auto remove = [&](HeldJournal& held) { ::unlink(held.host.c_str()); };

    std::optional<HeldFolder> folderHeld;
    if (!journals.empty()) folderHeld.emplace(*folderHost);
    for (const auto& name : journals) {
        const std::string journal = folder + "\\" + name;
        HeldJournal held;
        const Hold state = hold(*folderHost / name, held);
        if (state == Hold::Alive || state == Hold::Gone) continue;
        const auto ours = registered.find(foldPath(name));
        if (state == Hold::Link || !held.regular || ours == registered.end()) {
            // A run that died before it registered had changed nothing yet; one that ended had
            // unregistered as its last step but one.
            if (state == Hold::Held && held.regular && (holdsNoChange(held.fd, held.size) || ofAnEndedRun(held))) {
                remove(held);
            } else {
                ::close(held.fd);
                held.fd = -1;
                setAsideForeign(journal, *folderHeld, name);
            }
            continue;
        }
        const std::string registeredName = ours->second;
        registered.erase(ours);
        JournalRead read = readJournal(held.fd);
        if (read.kind == JournalRead::TornFirstLine) {
            (void)unregisterRun(registry, name);
            remove(held);
            continue;
        }
        UnfinishedRun run;
        run.journal = journal;
        run.displayName = read.kind == JournalRead::Read ? read.text.displayName : registeredName;
        bool unregistered = false;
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
                return c.kind == change::TempFile || c.kind == change::NotOurs || c.kind == change::RolledBack;
            });
            if (run.completed) {
                removeWorkFiles(files, changes);
            } else {
                // One batch of the registry for the whole rollback, the run's unregistration
                // included: each hive is read once and written once.
                Rollback rollback(files, registry);
                std::optional<OtherProducts> others;
                if (!run.changedNothing) others.emplace(registry, run.displayName);
                rollback.undo(changes, others ? &*others : nullptr);
                // Marked whole before its registration goes, in the same write as the undo.
                if (rollback.problems().empty() && markRolledBack(held, read.wholeLines))
                    unregistered = unregisterRun(registry, name).ok();
                rollback.commit();
                run.problems = rollback.problems();
            }
        }
        if (run.problems.empty()) {
            // Unregistered before the journal goes: a journal without its registration says it ended.
            if (!unregistered) (void)unregisterRun(registry, name);
            remove(held);
        } else {
            // Told once: later starts do not ask again.
            ::close(held.fd);
            held.fd = -1;
            auto moved = setAsideRun(files, journal);
            if (moved) run.setAside = *moved;
            else run.problems.push_back("its journal cannot be set aside: " + moved.error().text);
            if (!run.setAside.empty()) (void)unregisterRun(registry, name);
        }
        out.push_back(std::move(run));
    }
    // Registrations whose journal is gone: the run ended, or died before it made its journal.
    if (!registered.empty()) {
        for (const auto& run : registeredRuns(registry).valueOr({}))
            if (registered.contains(foldPath(run.journalName)) && !files.exists(folder + "\\" + run.journalName))
                (void)unregisterRun(registry, run.journalName);
    }

    // Runs keep their journals in the journal folder alone: in Temp none is alive, and none obeyed.
    std::optional<HeldFolder> tempHeld;
    if (!elsewhere.empty()) tempHeld.emplace(*tempHost);
    for (const auto& name : elsewhere) {
        const int fd = ::openat(tempHeld->fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st{};
        const bool changesNothing = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && holdsNoChange(fd, uint64_t(st.st_size));
        if (fd >= 0) ::close(fd);
        if (changesNothing) ::unlinkat(tempHeld->fd, name.c_str(), 0);
        else setAsideForeign(temp + "\\" + name, *tempHeld, name);
    }
    return out;
}

}  // namespace platform::journal
