/*
 * Words the end of an uninstall, and runs one without boxes. outcomeReport builds the closing text
 * from an Outcome. runSilently first finishes dead Setup runs, then loads the record and
 * uninstalls without asking. It prints to the error stream only what went wrong, and maps the
 * outcome to the exit code.
 */
#include "libraries/uninstaller/UninstallRun.h"

#include "libraries/uninstaller/UninstallRecord.h"
#include "libraries/uninstaller/UnfinishedRuns.h"

#include <cstdio>

namespace uninstaller {

std::string outcomeReport(const std::string& product, const Outcome& outcome) {
    std::string text;
    switch (outcome.kind) {
        // A refused record's message stands alone, without the shared or kept notes.
        case Outcome::BadRecord: return outcome.message;
        case Outcome::Done: text = product + " has been removed."; break;
        case Outcome::Incomplete:
            text = product + " could not be removed completely. These are left; run the uninstall again later:";
            for (const auto& problem : outcome.problems) text += "\n" + problem;
            break;
    }
    if (!outcome.sharedWith.empty()) {
        std::string names;
        // {"A", "B"} gives "A, B".
        for (const auto& name : outcome.sharedWith) names += (names.empty() ? "" : ", ") + name;
        text += "\n\nWhat " + names + " uses as well was kept for it.";
    }
    if (!outcome.kept.empty()) {
        text += "\n\nThese folders were kept, as they hold what was not installed with it:";
        for (const auto& [folder, names] : outcome.kept) {
            text += "\n" + folder + ":";
            // Folder "C:\App" with {"a.txt", "b"} gives the line "C:\App: a.txt, b".
            for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? " " : ", ") + names[i];
        }
    }
    return text;
}

int runSilently(const platform::Machine& machine, const Arguments& arguments) {
    auto fail = [](const std::string& text) { std::fprintf(stderr, "RUXUninst: %s\n", text.c_str()); };
    // Before anything else: a Setup run that died is rolled back, its record restored with it.
    if (const std::string finished = finishSetupRuns(machine); !finished.empty())
        fail(finished);
    if (arguments.recordPath.empty()) {
        fail("No uninstall record is given.");
        return 1;
    }
    std::string why;
    const auto record = loadUninstallRecord(machine, arguments.recordPath, why);
    if (!record) {
        fail(why);
        return 1;
    }
    const Outcome outcome = uninstall(machine, arguments.recordPath, *record);
    if (outcome.kind == Outcome::Done) return 0;
    fail(outcomeReport(record->displayName, outcome));
    // Done prints nothing; a refused record gives 1, and an incomplete removal gives 2.
    return outcome.kind == Outcome::BadRecord ? 1 : 2;
}

}  // namespace uninstaller
