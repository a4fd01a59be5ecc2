#include "installer/logic/RunJournal.h"

#include "platform/FdIo.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace setup {
namespace {

constexpr unsigned kSyncEvery = 256;

}  // namespace

RunJournal::~RunJournal() {
    if (fd_ >= 0) ::close(fd_);
}

platform::Status RunJournal::Begin(std::string_view displayName) {
    if (fd_ >= 0) return {};
    const platform::Machine& machine = files_.machine();
    const std::string folder = machine.tempFolder();
    auto host = machine.changeablePath(folder);
    if (!host) return host.error();
    uint32_t start = uint32_t(::time(nullptr) ^ (uint32_t(::getpid()) << 4) ^
                              uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (uint32_t i = 0; i < 0xFFFF; ++i) {
        const std::string name = platform::journal::journalStem((start + i) % 0xFFFF + 1);
        const std::filesystem::path file = *host / (name + std::string(platform::journal::JournalExtension));
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return platform::errorFromErrnoValue(errno, folder);
        }
        // The lock says the run is alive. Between the creation and the lock a next start may have
        // found the empty journal of a run that seemed dead and deleted it: then it is not ours.
        if (!platform::journal::holdJournal(fd, file)) {
            ::close(fd);
            continue;
        }
        const std::string header = platform::journal::encodeHeader(displayName);
        if (!platform::writeFull(fd, header.data(), header.size())) {
            const int e = errno;
            ::unlink(file.c_str());
            ::close(fd);
            return platform::errorFromErrnoValue(e, folder);
        }
        fd_ = fd;
        base_ = folder + "\\" + name;
        path_ = base_ + std::string(platform::journal::JournalExtension);
        kept_ = 0;
        sinceSync_ = 0;
        changes_.clear();
        return {};
    }
    return platform::makeError(platform::err::FileExists, folder);
}

platform::Status RunJournal::Note(const Change& change) {
    if (fd_ < 0) return platform::makeError(platform::err::InvalidParameter, "no journal");
    const std::string line = platform::journal::encodeChange(change);
    if (!platform::writeFull(fd_, line.data(), line.size())) return platform::errorFromErrnoValue(errno, path_);
    changes_.push_back(change);
    if (++sinceSync_ >= kSyncEvery) return Sync();
    return {};
}

platform::Status RunJournal::Sync() {
    if (fd_ < 0 || sinceSync_ == 0) return {};
    sinceSync_ = 0;
    if (::fdatasync(fd_) != 0) return platform::errorFromErrnoValue(errno, path_);
    return {};
}

std::string RunJournal::KeepPath() {
    while (true) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%03u", ++kept_);
        std::string candidate = base_ + suffix;
        if (!files_.exists(candidate)) return candidate;
    }
}

void RunJournal::Forget() {
    if (fd_ < 0) return;
    // Deleted while it is still locked, so that no next start takes it up in between.
    if (auto host = files_.machine().hostPath(path_)) ::unlink(host->c_str());
    ::close(fd_);
    fd_ = -1;
    changes_.clear();
}

void RunJournal::Complete() {
    if (fd_ < 0) return;
    // From here on the run stands whole: a next start only clears its work files away.
    bool marked = Note(pathChange(change::Complete, {})).ok();
    sinceSync_ = std::max(sinceSync_, 1u);
    marked = marked && Sync().ok();
    const std::vector<Change> changes = std::move(changes_);
    if (!marked) Forget();
    platform::journal::removeWorkFiles(files_, changes);
    Forget();
}

std::vector<std::string> RunJournal::RollBack() {
    if (fd_ < 0) return {};
    auto problems = platform::journal::undoChanges(files_, registry_, changes_);
    if (problems.empty()) {
        Forget();
    } else {
        // Left for the next start, which tries again; what waits here is not lost.
        (void)Sync();
        ::close(fd_);
        fd_ = -1;
        changes_.clear();
    }
    return problems;
}

}  // namespace setup
