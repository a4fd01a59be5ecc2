#pragma once
// Setup runs that died, as the uninstaller finds them before it does anything else: each run's
// journal in the Windows temporary folder ("RUX<hex>.RUN", text lines, fields apart by a tab,
// bytes below 32, 127 and "%" as "%XX"; the first line "RUXRUN", "1" and the product's display
// name) lists what the run changed, oldest first:
//   T <path>  a work file                X <path>  a name that was another's, not a work file
//   F <path>  a new file                 D <path>  a new folder
//   K <root> <key>  a new key            V <root> <key> <name>  a new value
//   S <root> <key> <name> <type> <hex>   a value as it was
//   R <path> <copy>  a file kept at <copy> before it was replaced
//   M <path> <new path>  a file moved aside for good (kept when the run ends)
//   C  the run was complete
// A journal that a live Setup holds locked is left alone. A last line without its line break was
// never acted on.
#include "platform/Machine.h"

#include <string>
#include <vector>

namespace uninstaller {

struct FinishedRun {
    std::string displayName;
    bool undone = false;                // a run that had changed something was rolled back
    std::vector<std::string> problems;  // what could not be undone; its journal stays
};

// Rolls back every run that died (a completed one only loses its work files) and says which.
std::vector<FinishedRun> finishUnfinishedRuns(const platform::Machine& machine);

// What the uninstaller tells of them, one paragraph per run that changed something; empty when
// there is nothing to tell.
std::string finishedRunsReport(const std::vector<FinishedRun>& runs);

}  // namespace uninstaller
