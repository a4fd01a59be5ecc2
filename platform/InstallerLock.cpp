#include "platform/InstallerLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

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
    return InstallerLock(fd);
}

InstallerLock::~InstallerLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
}

}  // namespace platform
