#pragma once
// The uninstaller's run without a display: "/S" removes without a question, and says on the error
// stream what it could not do. It needs no window system, so a scripted uninstall starts quickly.
#include "libraries/uninstaller/UninstallPlan.h"
#include "libraries/uninstaller/Uninstaller.h"

#include <string>

namespace uninstaller {

// The closing words: done (naming what was kept for the user's files and for other products), or
// what could not be removed and why.
std::string outcomeReport(const std::string& product, const Outcome& outcome);

// The silent run; its exit code as runUninstaller's: 0 removed, 1 nothing removed, 2 not everything.
int runSilently(const platform::Machine& machine, const Arguments& arguments);

}  // namespace uninstaller
