#pragma once
// The uninstaller as a user meets it: it asks before it removes a product, and says at the end
// what it did, or what it could not remove and why. Qt Widgets message boxes; a silent run is
// runSilently's.
#include "libraries/uninstaller/UninstallPlan.h"
#include "libraries/uninstaller/Uninstaller.h"

#include <QString>

namespace uninstaller {

inline constexpr const char* BoxTitle = "Uninstall";

// "Do you want to remove <product> and all of its components?"
QString questionText(const Plan& plan);
// What goes: the files and folders (the first few, then how many more), and the registry entries.
QString removalSummary(const Plan& plan, std::size_t shown = 12);
// outcomeReport's closing words, for a box.
QString outcomeText(const std::string& product, const Outcome& outcome);

// Why the uninstall did not start (Setup or another uninstall runs), in a box and on the error
// stream.
void reportNotStarted(const std::string& why);

// The whole program once the machine is open; its exit code: 0 removed, 1 nothing removed (no
// or a damaged record, or the user said No), 2 not everything could be removed.
int runUninstaller(const platform::Machine& machine, const Arguments& arguments);

}  // namespace uninstaller
