// The run's journal: a run whose journal cannot be written changes nothing.
#include "InstallerTestSupport.h"
#include "installer/logic/RunJournal.h"
#include "installer/logic/StringTable.h"

using namespace setup;
using namespace setup_test;

// Nothing may change that the journal does not know of: with the Windows temporary folder gone,
// the first change (the program group) is refused after a box naming the folder, and the run
// ends having made nothing.
TEST(RunJournal, ARunWhoseJournalCannotBeWrittenChangesNothing) {
    SetupRun run;
    FxProduct fx;
    fx.files.push_back({.name = "app.exe", .content = "program"});
    run.prepare(fx);
    const auto temp = *run.machine.hostPath("C:\\Windows\\Temp");
    std::filesystem::remove_all(temp);
    testing_support::writeFile(temp, "a file where the folder was");
    const auto before = snapshot(run.machine);
    run.ui.message(ids::WriteError, answer::Ok, "C:\\Windows\\Temp");
    run.ui.message(ids::FailedCreateProgramGroup, answer::Cancel, "Tool");
    EXPECT_EQ(run.install(), 2);
    EXPECT_EQ(snapshot(run.machine), before);
    EXPECT_TRUE(run.ui.done());
}
