#include "platform/InstallerLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr std::size_t kLongestSaying = 300;
}  // namespace

Result<InstallerLock> InstallerLock::tryAcquire(const Machine& machine) {
    const auto path = machine.root() / InstallerLockFile;
    // A lock on an open file, not a marker: nothing is left to clear after a crash.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return errorFromErrnoValue(errno, path.string());
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) return makeError(err::SharingViolation, "another installer runs on this machine");
        return errorFromErrnoValue(e, path.string());
    }
    // What the holder before said is not this one's.
    (void)::ftruncate(fd, 0);
    return InstallerLock(fd);
}

InstallerLock::~InstallerLock() {
    if (fd_ < 0) return;
    // What it said goes with it; a holder that is killed leaves it to the next, which clears it.
    (void)::ftruncate(fd_, 0);
    ::close(fd_);  // closing lets go of the lock
}

void InstallerLock::tell(std::string_view doing) {
    if (fd_ < 0) return;
    std::string line;
    for (char c : doing.substr(0, kLongestSaying)) line += static_cast<unsigned char>(c) < 32 ? ' ' : c;
    line += '\n';
    // Written over in one call, then cut: a reader meanwhile finds one saying or the other.
    if (::pwrite(fd_, line.data(), line.size(), 0) == ssize_t(line.size())) (void)::ftruncate(fd_, off_t(line.size()));
}

std::string InstallerLock::holderSays(const Machine& machine) {
    const auto path = machine.root() / InstallerLockFile;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[kLongestSaying + 2];
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
    ::close(fd);
    if (got <= 0) return {};
    std::string text(buffer, std::size_t(got));
    // Only a whole line: one that was being written over may be torn.
    const auto end = text.find('\n');
    if (end == std::string::npos) return {};
    text.resize(end);
    return text;
}

}  // namespace platform
