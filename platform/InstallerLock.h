#pragma once
// One installer run at a time on a machine, as Windows keeps to one installation at a time: an
// exclusive lock that the running process holds. The system lets go of it when the process ends,
// however it ends, so a killed run never leaves it held.
#include "platform/Machine.h"
#include "platform/Result.h"

#include <string>
#include <string_view>

namespace platform {

// The file the lock is taken on, in the machine folder; made with the machine.
inline constexpr const char* InstallerLockFile = ".installer.lock";

class InstallerLock {
public:
    // Takes the machine's installer lock without waiting: SharingViolation while another process
    // (or another holder in this one) has it. What an earlier holder said is cleared.
    static Result<InstallerLock> tryAcquire(const Machine& machine);
    InstallerLock(InstallerLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    InstallerLock& operator=(InstallerLock&&) = delete;
    ~InstallerLock();

    // Says what the holder is doing, for the refusal of a program that starts meanwhile ("Setup
    // is installing Tool 1.00"); kept in the lock file, one line of at most 300 characters, until
    // the lock is let go.
    void tell(std::string_view doing);
    // What the lock's holder last said; empty when it said nothing yet (or no one holds it).
    static std::string holderSays(const Machine& machine);

private:
    explicit InstallerLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace platform
