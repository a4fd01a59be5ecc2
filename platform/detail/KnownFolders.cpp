#include "platform/detail/KnownFolders.h"

#include "platform/detail/HostIo.h"

#include <cerrno>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform::detail {

namespace {
constexpr uint32_t kEvents = IN_MOVE_SELF | IN_DELETE_SELF | IN_DONT_FOLLOW | IN_ONLYDIR;
}  // namespace

KnownFolders& KnownFolders::instance() {
    static KnownFolders known;
    // A forked child shares the parent's queue: reading it would take the parent's notices.
    // Marked at the fork, so that no call asks which process this is.
    static const bool forkAware = [] {
        ::pthread_atfork([] { known.mutex_.lock(); }, [] { known.mutex_.unlock(); },
                         [] {
                             known.shared_ = known.fd_ >= 0;
                             known.mutex_.unlock();
                         });
        return true;
    }();
    (void)forkAware;
    return known;
}

KnownFolders::~KnownFolders() {
    if (fd_ >= 0) ::close(fd_);
}

bool KnownFolders::ready() {
    if (fd_ < 0 && !failed_) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        failed_ = fd_ < 0;
    }
    return fd_ >= 0 && !shared_;
}

bool KnownFolders::refresh() {
    std::lock_guard lock(mutex_);
    if (!ready()) return false;
    drain();
    return true;
}

bool KnownFolders::contains(const fs::path& folder) {
    std::lock_guard lock(mutex_);
    return ready() && byPath_.contains(folder.string());
}

void KnownFolders::add(const fs::path& folder) {
    std::lock_guard lock(mutex_);
    if (!ready()) return;
    drain();  // a notice about an earlier folder of this path, or a move of a known one to it
    const std::string key = folder.string();
    if (byPath_.contains(key)) return;
    if (byPath_.size() >= kMaxFolders) return;  // the rest is looked at each time
    struct statfs sf{};
    if (::statfs(key.c_str(), &sf) != 0 || !noticesCoverAllChanges(static_cast<unsigned long>(sf.f_type))) return;
    // Refused when a link (or no folder) stands there by now.
    const int wd = ::inotify_add_watch(fd_, key.c_str(), kEvents);
    if (wd < 0) return;
    if (auto old = byWatch_.find(wd); old != byWatch_.end()) {
        // The same folder by another path (mounted twice): known by neither.
        forgetLocked(std::string(old->second));
        return;
    }
    byPath_[key] = wd;
    byWatch_[wd] = key;
}

void KnownFolders::forgetLocked(const std::string& folder) {
    const std::string below = folder + "/";
    for (auto it = byPath_.lower_bound(folder); it != byPath_.end();) {
        if (it->first != folder && !it->first.starts_with(below)) break;
        byWatch_.erase(it->second);
        ::inotify_rm_watch(fd_, it->second);
        it = byPath_.erase(it);
    }
}

void KnownFolders::clear() {
    for (const auto& [wd, path] : byWatch_) ::inotify_rm_watch(fd_, wd);
    byWatch_.clear();
    byPath_.clear();
}

void KnownFolders::drain() {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0 && errno != EAGAIN) clear();  // nothing can be trusted without the notices
            return;
        }
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW) {
                clear();
                continue;
            }
            auto it = byWatch_.find(ev->wd);
            if (it == byWatch_.end()) continue;
            // Moved, deleted, unmounted, or its watch gone: whatever stands there now is unknown.
            if (ev->mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT | IN_IGNORED)) forgetLocked(std::string(it->second));
        }
    }
}

}  // namespace platform::detail
