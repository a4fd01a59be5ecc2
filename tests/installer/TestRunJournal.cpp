// The run's journal: a run whose journal cannot be written, or whose run cannot be registered,
// changes nothing.
#include "InstallerTestSupport.h"
#include "installer/logic/RunJournal.h"
#include "installer/logic/StringTable.h"
#include "platform/Faults.h"

using namespace setup;
using namespace setup_test;

// Nothing may change that the journal does not know of, nor before the run is registered as the
// journal's writer: with the journal folder gone, or the registration refused, the run ends before
// its first change (the program group) after a box naming what could not be written and why, and
// has made nothing.
TEST(RunJournal, ARunWhoseJournalCannotBeWrittenOrRegisteredChangesNothing) {
    for (const bool folderGone : {true, false}) {
        SCOPED_TRACE(folderGone ? "the folder gone" : "the registration refused");
        SetupRun run;
        FxProduct fx;
        fx.files.push_back({.name = "app.exe", .content = "program"});
        run.prepare(fx);
        const std::string folder = platform::journal::journalFolder(run.machine);
        const std::string key = "HKEY_LOCAL_MACHINE\\" + std::string(platform::journal::RunsKey);
        if (folderGone) {
            const auto host = *run.machine.hostPath(folder);
            std::filesystem::remove_all(host);
            testing_support::writeFile(host, "a file where the folder was");
        }
        const auto before = snapshot(run.machine);
        if (!folderGone) {
            ASSERT_TRUE(platform::injectFault(run.machine, platform::FaultKind::RegistryWrite, key).ok());
        }
        run.ui.message(ids::WriteError, answer::Ok,
                       folderGone ? folder + " (The system cannot find the path specified)"
                                  : key + " (Access is denied)");
        EXPECT_EQ(run.install(), 2);
        ASSERT_TRUE(platform::clearFaults(run.machine).ok());
        const auto after = snapshot(run.machine);
        for (const auto& [path, bytes] : after)
            EXPECT_TRUE(before.contains(path) && before.at(path) == bytes) << "changed: " << path;
        for (const auto& [path, bytes] : before) EXPECT_TRUE(after.contains(path)) << "gone: " << path;
        EXPECT_TRUE(run.ui.done());
        if (folderGone) {
            const auto host = *run.machine.hostPath(folder);
            std::filesystem::remove(host);
            std::filesystem::create_directory(host);
        }
    }
}
