#include "platform/Faults.h"

#include "platform/Registry.h"
#include "platform/detail/HostIo.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace platform {
namespace {

// faults.txt: one fault a line, "<kind>\t<code>\t<times>\t<target>", and "\t<skip>" when it
// passes operations by first.
constexpr const char* kFaultsFile = "faults.txt";
constexpr const char* kFaultsLock = ".faults.lock";

struct Fault {
    FaultKind kind;
    uint32_t code;
    int times;
    std::string target;
    int skip = 0;
};

std::string_view kindName(FaultKind kind) {
    switch (kind) {
    case FaultKind::CreateFolder: return "CreateFolder";
    case FaultKind::OpenFile: return "OpenFile";
    case FaultKind::RegistryWrite: return "RegistryWrite";
    case FaultKind::RegistryCrash: return "RegistryCrash";
    case FaultKind::RegistryBatch: return "RegistryBatch";
    }
    return "";
}

std::vector<Fault> parseFaults(std::string_view text) {
    std::vector<Fault> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        std::string_view fields[4];
        size_t start = 0;
        int n = 0;
        for (; n < 3; ++n) {
            size_t tab = line.find('\t', start);
            if (tab == std::string_view::npos) break;
            fields[n] = line.substr(start, tab - start);
            start = tab + 1;
        }
        if (n != 3) continue;
        fields[3] = line.substr(start);
        Fault f{};
        bool known = false;
        for (FaultKind k : {FaultKind::CreateFolder, FaultKind::OpenFile, FaultKind::RegistryWrite,
                            FaultKind::RegistryCrash, FaultKind::RegistryBatch})
            if (fields[0] == kindName(k)) {
                f.kind = k;
                known = true;
            }
        if (!known) continue;
        std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), f.code);
        std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), f.times);
        // A target holds no tab: one after it starts the skip.
        const size_t tab = fields[3].find('\t');
        f.target = std::string(fields[3].substr(0, tab));
        if (tab != std::string_view::npos)
            std::from_chars(fields[3].data() + tab + 1, fields[3].data() + fields[3].size(), f.skip);
        out.push_back(std::move(f));
    }
    return out;
}

std::string formatFaults(const std::vector<Fault>& faults) {
    std::string out;
    for (const auto& f : faults)
        out += std::string(kindName(f.kind)) + "\t" + std::to_string(f.code) + "\t" +
               std::to_string(f.times) + "\t" + f.target + (f.skip > 0 ? "\t" + std::to_string(f.skip) : "") + "\n";
    return out;
}

// The form in which targets compare: resolved host paths, or the registry key with its root's
// long name; both without regard to case.
std::string canonicalTarget(const Machine& machine, FaultKind kind, std::string_view target) {
    if (kind == FaultKind::RegistryWrite || kind == FaultKind::RegistryCrash || kind == FaultKind::RegistryBatch) {
        std::string_view rootPart = target.substr(0, target.find('\\'));
        std::string_view rest = rootPart.size() < target.size() ? target.substr(rootPart.size()) : "";
        while (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
        while (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
        auto root = parseRootName(rootPart);
        std::string out(root ? rootName(*root) : rootPart);
        if (!rest.empty()) out += "\\" + std::string(rest);
        return detail::lowerAscii(out);
    }
    auto host = machine.hostPath(target);
    if (!host) return detail::lowerAscii(target);
    std::string s = host->lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return detail::lowerAscii(s);
}

// The faults of each machine this process has looked at, read from its file at the first look:
// an operation that no fault names costs no look at the file. This process's own injections and
// consumptions keep the copy current. A fault that the copy names is looked up in the file itself
// before it acts, so one that another process has used up meanwhile does not fire here; one that
// another process injects after the first look is not seen (tests inject before they start a
// program).
class KnownFaults {
public:
    static KnownFaults& instance() {
        static KnownFaults known;
        return known;
    }

    // Whether a fault of this kind may wait on the machine.
    bool mayHave(const Machine& machine, FaultKind kind) {
        std::lock_guard lock(mutex_);
        const auto& faults = entry(machine);
        return std::any_of(faults.begin(), faults.end(), [&](const Fault& f) { return f.kind == kind; });
    }
    // The file's faults as they now are (read or written under its lock).
    void set(const Machine& machine, std::vector<Fault> faults) {
        std::lock_guard lock(mutex_);
        byRoot_[machine.root().native()] = std::move(faults);
    }

private:
    // A machine's root is absolute and normal: one spelling per folder.
    std::vector<Fault>& entry(const Machine& machine) {
        auto [it, added] = byRoot_.try_emplace(machine.root().native());
        if (added) {
            auto text = detail::readWholeFile(machine.root() / kFaultsFile);
            if (text) it->second = parseFaults(*text);
        }
        return it->second;
    }

    std::mutex mutex_;
    std::unordered_map<std::string, std::vector<Fault>> byRoot_;
};

}  // namespace

Status injectFault(const Machine& machine, FaultKind kind, std::string_view target, uint32_t code,
                   int times, int skip) {
    if (target.find_first_of("\t\r\n") != std::string_view::npos)
        return makeError(err::InvalidParameter, "fault target");
    if (times == 0) return {};
    auto lock = detail::LockFile::acquire(machine.root() / kFaultsLock);
    if (!lock) return lock.error();
    auto text = detail::readWholeFile(machine.root() / kFaultsFile);
    auto faults = parseFaults(text ? *text : std::string());
    faults.push_back(Fault{kind, code, times, std::string(target), std::max(skip, 0)});
    Status written = detail::writeFileAtomic(machine.root() / kFaultsFile, formatFaults(faults));
    KnownFaults::instance().set(machine, written ? std::move(faults) : parseFaults(text ? *text : std::string()));
    return written;
}

Status clearFaults(const Machine& machine) {
    auto lock = detail::LockFile::acquire(machine.root() / kFaultsLock);
    if (!lock) return lock.error();
    std::error_code ec;
    fs::remove(machine.root() / kFaultsFile, ec);
    if (ec) return errorFromErrnoValue(ec.value());
    KnownFaults::instance().set(machine, {});
    return {};
}

namespace {

uint32_t findFault(const Machine& machine, FaultKind kind, std::string_view target, bool consume) {
    if (!KnownFaults::instance().mayHave(machine, kind)) return 0;
    auto lock = detail::LockFile::acquire(machine.root() / kFaultsLock);
    if (!lock) return 0;
    auto text = detail::readWholeFile(machine.root() / kFaultsFile);
    auto faults = parseFaults(text ? *text : std::string());
    KnownFaults::instance().set(machine, faults);
    std::string wanted = canonicalTarget(machine, kind, target);
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->kind != kind || canonicalTarget(machine, kind, it->target) != wanted) continue;
        uint32_t code = it->code;
        if (consume && it->skip > 0) {
            --it->skip;
            (void)detail::writeFileAtomic(machine.root() / kFaultsFile, formatFaults(faults));
            KnownFaults::instance().set(machine, std::move(faults));
            return 0;
        }
        if (consume && it->times > 0) {
            if (--it->times == 0) faults.erase(it);
            (void)detail::writeFileAtomic(machine.root() / kFaultsFile, formatFaults(faults));
            KnownFaults::instance().set(machine, std::move(faults));
        }
        return code;
    }
    return 0;
}

}  // namespace

uint32_t takeFault(const Machine& machine, FaultKind kind, std::string_view target) {
    return findFault(machine, kind, target, true);
}

bool faultPending(const Machine& machine, FaultKind kind, std::string_view target) {
    return findFault(machine, kind, target, false) != 0;
}

}  // namespace platform
