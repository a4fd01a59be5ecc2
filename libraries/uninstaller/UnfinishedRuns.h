#pragma once
// Setup runs that died, as the uninstaller tells of them: before it does anything else it finishes
// each one's rollback from the run's journal (platform::journal::finishUnfinishedRuns).
#include "platform/Machine.h"
#include "platform/RunRecovery.h"

#include <string>
#include <vector>

namespace uninstaller {

// What the uninstaller tells of them, one paragraph per run that changed something or could not be
// finished, and one for the files named like journals that no run left; empty when there is
// nothing to tell.
std::string finishedRunsReport(const std::vector<platform::journal::UnfinishedRun>& runs);

// The uninstaller's first step, before it reads its record: finishes the runs of Setup that died
// (platform::journal::finishUnfinishedRuns), and what it has to tell of them.
std::string finishSetupRuns(const platform::Machine& machine);

}  // namespace uninstaller
