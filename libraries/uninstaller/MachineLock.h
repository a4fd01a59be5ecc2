#pragma once
// RUXUninst and Setup exclude each other: the uninstaller takes the machine's installer lock before
// it does anything, the rollback of a Setup run that died included, and holds it to its end. No
// uninstall then runs beside an installation or beside another uninstall.
#include "platform/InstallerLock.h"
#include "platform/Machine.h"

#include <optional>
#include <string>
#include <string_view>

namespace uninstaller {

// The lock, held until it is destroyed, saying which product's record (`recordPath`) this
// uninstall removes; nullopt, with the sentence that tells the user why nothing was done (naming
// what the holder said it does) and what to do, while Setup or another uninstall holds it.
std::optional<platform::InstallerLock> lockMachine(const platform::Machine& machine, std::string_view recordPath,
                                                   std::string& why);

}  // namespace uninstaller
