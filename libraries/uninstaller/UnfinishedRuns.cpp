/*
 * Turns the runs that finishUnfinishedRuns reports into one text for the user. Each of this
 * computer's runs that was undone or could not be finished gets a paragraph naming its product.
 * Journals from no run here are then listed together in one paragraph, with the folder they were
 * set aside in. Runs that are neither undone nor unfinishable add nothing, and no such runs give
 * the empty text.
 */
#include "libraries/uninstaller/UnfinishedRuns.h"

#include <algorithm>

namespace uninstaller {

std::string finishedRunsReport(const std::vector<platform::journal::UnfinishedRun>& runs) {
    std::string text;
    std::string foreignFolder;
    for (const auto& run : runs) {
        if (run.foreign) {
            if (foreignFolder.empty() && !run.setAside.empty())
                foreignFolder = run.setAside.substr(0, run.setAside.rfind('\\'));
            continue;
        }
        if (!run.undone() && !run.unfinishable()) continue;
        // Paragraphs are separated by a blank line, so none comes before the first.
        if (!text.empty()) text += "\n\n";
        const std::string product = run.displayName.empty() ? std::string("a product") : run.displayName;
        if (run.undone()) {
            text += "Setup did not finish installing " + product + " when it last ran.\n";
            text += "The changes it had made have been undone.";
        } else {
            text += "Setup did not finish installing " + product +
                    " when it last ran, and not every change it had made could be undone:\n";
            text += platform::journal::unfinishedDetails(run);
        }
    }
    // However many foreign runs there are, only one paragraph covers them, and foreignList names
    // each.
    if (std::any_of(runs.begin(), runs.end(), [](const auto& run) { return run.foreign; })) {
        if (!text.empty()) text += "\n\n";
        text += "These files are named like the journal of a run of Setup, but no run of Setup on this computer left "
                "them. They have not been obeyed";
        text += foreignFolder.empty() ? std::string(":\n") : ", and have been set aside in " + foreignFolder + ":\n";
        text += platform::journal::foreignList(runs);
    }
    return text;
}

std::string finishSetupRuns(const platform::Machine& machine) {
    // The runs are finished first, then reported; an empty answer means there was nothing to tell.
    return finishedRunsReport(platform::journal::finishUnfinishedRuns(machine));
}

}  // namespace uninstaller
