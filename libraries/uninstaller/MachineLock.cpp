#include "libraries/uninstaller/MachineLock.h"

namespace uninstaller {

std::optional<platform::InstallerLock> lockMachine(const platform::Machine& machine, std::string& why) {
    auto lock = platform::InstallerLock::tryAcquire(machine);
    if (lock) return std::move(*lock);
    if (lock.code() == platform::err::SharingViolation)
        why = "Setup or another uninstall is running on this computer, so nothing has been removed. "
              "Wait until it has ended, then start the uninstall again.";
    else
        why = "The uninstall cannot start, so nothing has been removed: " + lock.error().text;
    return std::nullopt;
}

}  // namespace uninstaller
