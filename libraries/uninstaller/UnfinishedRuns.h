#pragma once
// Setup runs that died, as the uninstaller tells of them: before it does anything else it finishes
// each one's rollback from the run's journal (platform::journal::finishUnfinishedRuns).
#include "platform/RunJournal.h"

#include <string>
#include <vector>

namespace uninstaller {

// What the uninstaller tells of them, one paragraph per run that changed something; empty when
// there is nothing to tell.
std::string finishedRunsReport(const std::vector<platform::journal::UnfinishedRun>& runs);

}  // namespace uninstaller
