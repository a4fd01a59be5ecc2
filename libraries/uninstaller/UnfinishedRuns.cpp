#include "libraries/uninstaller/UnfinishedRuns.h"

#include "platform/WindowsNames.h"
#include "platform/FdIo.h"
#include "platform/Files.h"
#include "platform/Registry.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace uninstaller {
namespace {

constexpr std::string_view kHeader = "RUXRUN\t1\t";

struct Step {
    char kind = 0;  // 0: a line that cannot be read
    std::vector<std::string> fields;
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || hexDigit(text[i + 1]) < 0 || hexDigit(text[i + 2]) < 0) return std::nullopt;
        out += char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
        i += 2;
    }
    return out;
}

// The fields each kind has after its letter.
int fieldCount(char kind) {
    switch (kind) {
        case 'T': case 'X': case 'F': case 'D': return 1;
        case 'K': case 'R': case 'M': return 2;
        case 'V': return 3;
        case 'S': return 5;
        case 'C': return 0;
        default: return -1;
    }
}

Step readStep(std::string_view line) {
    Step step;
    std::vector<std::string_view> raw;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        raw.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (raw[0].size() != 1 || fieldCount(raw[0][0]) != int(raw.size()) - 1) return step;
    for (std::size_t i = 1; i < raw.size(); ++i) {
        auto text = unescape(raw[i]);
        if (!text) return step;
        step.fields.push_back(std::move(*text));
    }
    step.kind = raw[0][0];
    return step;
}

std::optional<platform::RegRoot> rootOf(const std::string& text) {
    if (text.size() != 1 || text[0] < '1' || text[0] > '4') return std::nullopt;
    return static_cast<platform::RegRoot>(text[0] - '0');
}

bool isMissing(uint32_t code) { return code == platform::err::FileNotFound || code == platform::err::PathNotFound; }

// Undoes the steps newest first, as Setup's own rollback does.
std::vector<std::string> undo(platform::Files& files, platform::Registry& registry, const std::vector<Step>& steps,
                              bool completed) {
    std::vector<std::string> problems;
    auto note = [&](const platform::Status& s, const std::string& what) {
        if (!s.ok() && !isMissing(s.code())) problems.push_back(what + ": " + s.error().text);
    };
    std::unordered_set<std::string> notOurs, keptForGood;
    for (const auto& s : steps) {
        if (s.kind == 'X') notOurs.insert(platform::foldPath(s.fields[0]));
        if (s.kind == 'M') keptForGood.insert(platform::foldPath(s.fields[1]));
    }
    auto batch = registry.beginBatch();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        const Step& s = *it;
        const auto& f = s.fields;
        if (completed) {
            // A complete run stands: only its work files and the originals it kept go.
            if (s.kind == 'T' && !notOurs.contains(platform::foldPath(f[0]))) (void)files.remove(f[0]);
            if (s.kind == 'R' && !keptForGood.contains(platform::foldPath(f[1]))) (void)files.remove(f[1]);
            continue;
        }
        std::optional<platform::RegRoot> root;
        if (s.kind == 'K' || s.kind == 'V' || s.kind == 'S') {
            root = rootOf(f[0]);
            if (!root) {
                problems.push_back("a line of the journal that cannot be read");
                continue;
            }
        }
        const std::string where =
            root ? std::string(platform::rootName(*root)) + "\\" + f[1] + (f.size() > 2 && !f[2].empty() ? "\\" + f[2] : "")
                 : std::string();
        switch (s.kind) {
            case 'T':
                if (!notOurs.contains(platform::foldPath(f[0]))) note(files.remove(f[0]), f[0]);
                break;
            case 'F': {
                auto r = files.remove(f[0]);
                if (r.code() != platform::err::AccessDenied || !files.isFolder(f[0])) note(r, f[0]);
                break;
            }
            case 'D':
                if (files.isFolder(f[0])) {
                    auto r = files.removeFolder(f[0]);
                    if (r.code() != platform::err::DirNotEmpty) note(r, f[0]);
                }
                break;
            case 'K': {
                (void)registry.deleteValue(*root, f[1], "");
                auto subkeys = registry.subkeys(*root, f[1]);
                auto values = registry.values(*root, f[1]);
                if (subkeys && subkeys->empty() && values && values->empty()) note(registry.deleteKey(*root, f[1]), where);
                break;
            }
            case 'V': note(registry.deleteValue(*root, f[1], f[2]), where); break;
            case 'S': {
                std::vector<uint8_t> data;
                bool good = f[3].find_first_not_of("0123456789") == std::string::npos && !f[3].empty() &&
                            f[3].size() <= 10 && f[4].size() % 2 == 0;
                for (std::size_t i = 0; good && i < f[4].size(); i += 2) {
                    good = hexDigit(f[4][i]) >= 0 && hexDigit(f[4][i + 1]) >= 0;
                    if (good) data.push_back(uint8_t(hexDigit(f[4][i]) * 16 + hexDigit(f[4][i + 1])));
                }
                const uint64_t type = good ? std::stoull(f[3]) : 0;
                if (!good || type > 0xFFFFFFFFull) {
                    problems.push_back("a line of the journal that cannot be read");
                    break;
                }
                if (auto exists = registry.keyExists(*root, f[1]); exists && !*exists) {
                    if (auto made = registry.createKey(*root, f[1]); !made) problems.push_back(where + ": " + made.error().text);
                }
                note(registry.setValue(*root, f[1], f[2], uint32_t(type), data), where);
                break;
            }
            case 'R':
                if (files.exists(f[1])) {
                    if (files.exists(f[0])) note(files.remove(f[0]), f[0]);
                    if (auto moved = files.move(f[1], f[0]); !moved)
                        problems.push_back(f[0] + " (its original waits as " + f[1] + "): " + moved.error().text);
                }
                break;
            case 'M':
                if (files.exists(f[1]) && !files.exists(f[0])) note(files.move(f[1], f[0]), f[0]);
                break;
            case 'C':
            case 'X': break;
            default: problems.push_back("a line of the journal that cannot be read"); break;
        }
    }
    if (batch)
        if (auto s = batch->commit(); !s) problems.push_back("the registry: " + s.error().text);
    return problems;
}

bool isJournalName(const std::string& name) {
    if (name.size() < 8 || name.size() > 12) return false;
    std::string upper = name;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (!upper.starts_with("RUX") || !upper.ends_with(".RUN")) return false;
    const std::string digits = upper.substr(3, upper.size() - 7);
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return hexDigit(c) >= 0; });
}

}  // namespace

std::vector<FinishedRun> finishUnfinishedRuns(const platform::Machine& machine) {
    std::vector<FinishedRun> out;
    auto folder = machine.changeablePath(machine.tempFolder());
    std::error_code ec;
    if (!folder || !std::filesystem::is_directory(*folder, ec)) return out;
    std::vector<std::filesystem::path> journals;
    for (std::filesystem::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec))
        if (isJournalName(it->path().filename().string())) journals.push_back(it->path());
    std::sort(journals.begin(), journals.end());
    platform::Files files(machine, platform::WriteScope::MachineDrives);
    platform::Registry registry(machine);
    for (const auto& journal : journals) {
        const int fd = ::open(journal.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // The lock is a live run's; the name must still be the file that was locked.
        struct stat held{}, there{};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || ::stat(journal.c_str(), &there) != 0 ||
            held.st_ino != there.st_ino || held.st_dev != there.st_dev) {
            ::close(fd);
            continue;
        }
        std::string text(std::size_t(held.st_size), '\0');
        const ssize_t got = platform::readFull(fd, text.data(), text.size());
        text.resize(got < 0 ? 0 : std::size_t(got));
        const std::size_t firstEnd = text.find('\n');
        std::optional<std::string> name;
        if (firstEnd != std::string::npos && text.starts_with(kHeader))
            name = unescape(std::string_view(text).substr(kHeader.size(), firstEnd - kHeader.size()));
        if (!name) {
            // A run that died making its journal changed nothing; anything else is not ours.
            if (got >= 0 && std::string_view(kHeader).starts_with(text)) ::unlink(journal.c_str());
            ::close(fd);
            continue;
        }
        std::vector<Step> steps;
        for (std::size_t at = firstEnd + 1; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            if (end == std::string::npos) break;  // cut off by the end of the process
            steps.push_back(readStep(std::string_view(text).substr(at, end - at)));
            at = end + 1;
        }
        const bool completed = std::any_of(steps.begin(), steps.end(), [](const Step& s) { return s.kind == 'C'; });
        FinishedRun run{*name, false, undo(files, registry, steps, completed)};
        run.undone = !completed && std::any_of(steps.begin(), steps.end(),
                                               [](const Step& s) { return s.kind != 'T' && s.kind != 'X'; });
        if (run.problems.empty()) ::unlink(journal.c_str());
        ::close(fd);
        out.push_back(std::move(run));
    }
    return out;
}

std::string finishedRunsReport(const std::vector<FinishedRun>& runs) {
    std::string text;
    for (const auto& run : runs) {
        if (!run.undone && run.problems.empty()) continue;
        if (!text.empty()) text += "\n\n";
        const std::string product = run.displayName.empty() ? std::string("a product") : run.displayName;
        text += "Setup did not finish installing " + product + " when it last ran.\n";
        if (run.problems.empty()) {
            text += "The changes it had made have been undone.";
        } else {
            text += "Not every change it had made could be undone; the next start tries again:";
            for (const auto& problem : run.problems) text += "\n" + problem;
        }
    }
    return text;
}

}  // namespace uninstaller
