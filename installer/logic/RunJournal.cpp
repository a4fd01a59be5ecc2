#include "installer/logic/RunJournal.h"

#include "platform/FdIo.h"
#include "platform/Rollback.h"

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
    namespace journal = platform::journal;
    const platform::Machine& machine = files_.machine();
    const std::string folder = journal::journalFolder(machine);
    failedAt_ = folder;
    auto host = machine.changeablePath(folder);
    if (!host) return host.error();
    // The registration would wait for the batch's commit, or be dropped with it.
    if (registry_.inBatch()) return platform::makeError(platform::err::InvalidParameter, "a registry batch is open");
    // Made with the machine; a machine made before has it made now, once.
    if (auto made = files_.createFolder(folder); !made && made.code() != platform::err::AlreadyExists) return made.error();
    uint32_t start = uint32_t(::time(nullptr) ^ (uint32_t(::getpid()) << 4) ^
                              uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (uint32_t i = 0; i < 0xFFFF; ++i) {
        const std::string name = journal::journalStem((start + i) % 0xFFFF + 1);
        const std::string fileName = name + std::string(journal::JournalExtension);
        const std::filesystem::path file = *host / fileName;
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return platform::errorFromErrnoValue(errno, folder);
        }
        // The lock says the run is alive. Between the creation and the lock a next start may have
        // found the empty journal of a run that seemed dead and deleted it: then it is not ours.
        if (!journal::holdJournal(fd, file)) {
            ::close(fd);
            continue;
        }
        const std::string header = journal::encodeHeader(displayName);
        platform::Status made;
        if (!platform::writeFull(fd, header.data(), header.size())) made = platform::errorFromErrnoValue(errno, folder);
        // Registered before the first change: a start obeys no journal that no run registered.
        if (made) {
            made = journal::registerRun(registry_, fileName, displayName);
            if (!made) failedAt_ = "HKEY_LOCAL_MACHINE\\" + std::string(journal::RunsKey);
        }
        if (!made) {
            ::unlink(file.c_str());
            ::close(fd);
            return made;
        }
        fd_ = fd;
        name_ = fileName;
        displayName_ = std::string(displayName);
        base_ = folder + "\\" + name;
        path_ = folder + "\\" + fileName;
        kept_ = 0;
        sinceSync_ = 0;
        changes_.clear();
        failedAt_.clear();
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
    Close();
}

void RunJournal::End(bool unregistered) {
    if (fd_ < 0) return;
    // Should this fail, the registration names a journal that is gone: the next run drops it.
    if (!unregistered) (void)platform::journal::unregisterRun(registry_, name_);
    if (auto host = files_.machine().hostPath(path_)) ::unlink(host->c_str());
    ::close(fd_);
    fd_ = -1;
    changes_.clear();
}

void RunJournal::Close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    changes_.clear();
    // Should this fail, the registration names a journal that is gone: the next run drops it.
    (void)platform::journal::unregisterRun(registry_, name_);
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
    End();
}

RunJournal::Unfinished RunJournal::RollBack() {
    Unfinished out;
    if (fd_ < 0) return out;
    {
        // One batch of the registry for the undo and the unregistration: each hive read and written
        // once, what the other products hold read from it too.
        platform::journal::Rollback rollback(files_, registry_);
        const platform::journal::OtherProducts others(registry_, displayName_);
        rollback.undo(changes_, &others);
        bool unregistered = false;
        if (rollback.problems().empty() && Note(pathChange(change::RolledBack, {})).ok() && Sync().ok())
            unregistered = platform::journal::unregisterRun(registry_, name_).ok();
        rollback.commit();
        out.problems = rollback.problems();
        if (out.problems.empty()) {
            End(unregistered);
            return out;
        }
    }
    // Told now, at the end of this run: set aside with what it kept, no later start asks again.
    (void)Sync();
    auto moved = platform::journal::setAsideRun(files_, path_);
    if (!moved) {
        // It stays registered where it is, for the next start to try again.
        out.problems.push_back(path_ + " cannot be set aside: " + moved.error().text);
        ::close(fd_);
        fd_ = -1;
        changes_.clear();
        return out;
    }
    out.setAside = *moved;
    Close();
    return out;
}

}  // namespace setup
