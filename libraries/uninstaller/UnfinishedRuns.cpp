#include "libraries/uninstaller/UnfinishedRuns.h"

namespace uninstaller {

std::string finishedRunsReport(const std::vector<platform::journal::UnfinishedRun>& runs) {
    std::string text;
    for (const auto& run : runs) {
        if (!run.undone() && run.problems.empty()) continue;
        if (!text.empty()) text += "\n\n";
        const std::string product = run.displayName.empty() ? std::string("a product") : run.displayName;
        text += "Setup did not finish installing " + product + " when it last ran.\n";
        if (run.problems.empty()) {
            text += "The changes it had made have been undone.";
        } else {
            text += "Not every change it had made could be undone; the next start tries again:";
            for (const auto& problem : run.problems) text += "\n" + problem;
        }
    }
    return text;
}

}  // namespace uninstaller
