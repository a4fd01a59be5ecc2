// The run's journal: its lines read back as written whatever the names hold, a line cut off by the
// end of the process is never acted on, and a run whose journal cannot be written changes nothing.
#include "InstallerTestSupport.h"
#include "installer/logic/RunJournal.h"
#include "installer/logic/StringTable.h"

using namespace setup;
using namespace setup_test;
using platform::RegRoot;

TEST(RunJournal, EveryKindOfChangeReadsBackAsWrittenWhateverItsTextsHold) {
    const std::string odd = std::string("tab\there, line\nbreak, cr\r, %41 per cent, del\x7f, ANSI \xe9, ") + '\x01';
    const std::vector<Change> changes = {
        PathChange(change::TempFile, "C:\\Windows\\Temp\\RUX1.TMP"),
        PathChange(change::NotOurs, "C:\\Windows\\Temp\\RUX2.TMP"),
        PathChange(change::NewFile, "C:\\Program Files\\Tool\\" + odd),
        PathChange(change::NewFolder, "C:\\Program Files\\Tool"),
        KeyChange(change::NewKey, RegRoot::ClassesRoot, ".tool"),
        KeyChange(change::NewValue, RegRoot::Users, ".DEFAULT\\Software\\Tool", odd),
        KeyChange(change::NewValue, RegRoot::CurrentUser, "Software\\Tool", ""),
        OldValueChange(RegRoot::LocalMachine, "Software\\Tool", {"", 255, {0, 1, 0xFF, '\n', '\t'}}),
        OldValueChange(RegRoot::LocalMachine, "Software\\Tool", {"Empty", 3, {}}),
        PathChange(change::Replaced, "C:\\Tool\\a.dll", "C:\\Windows\\Temp\\RUX1A.001"),
        PathChange(change::Moved, "C:\\Windows\\UninstTool10.RUX", "C:\\Windows\\UninstTool10.RUX.damaged"),
        PathChange(change::Complete, {}),
    };
    std::string text = "RUXRUN\t1\tTool%091.0\n";
    for (const auto& c : changes) {
        const std::string line = EncodeChange(c);
        ASSERT_EQ(line.back(), '\n');
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        EXPECT_EQ(DecodeChange(std::string_view(line).substr(0, line.size() - 1)), c) << line;
        text += line;
    }
    auto parsed = ParseJournal(text + "F\tC:\\cut off as the process ");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->displayName, "Tool\t1.0");
    EXPECT_EQ(parsed->changes, changes);

    for (const char* bad : {"", "Q\tC:\\x", "F", "F\t", "F\tC:\\a\tC:\\b", "K\t0\tSoftware", "K\t5\tSoftware",
                            "V\t1\tSoftware", "F\tC:\\%4", "F\tC:\\%GG", "S\t3\tKey\tName\t1\tABC", "S\t3\tKey\tName\tx\t00",
                            "R\tC:\\a", "C\tmore"})
        EXPECT_FALSE(DecodeChange(bad)) << bad;
    EXPECT_FALSE(ParseJournal("RUXRUN\t2\tTool\n"));
    EXPECT_FALSE(ParseJournal("RUXRUN\t1\tTool"));
}

TEST(RunJournal, AnUnreadableLineIsReportedAndTheRestIsUndone) {
    SetupRun run;
    platform::Files files(run.machine, platform::WriteScope::MachineDrives);
    platform::Registry registry(run.machine);
    testing_support::writeFile(*run.machine.hostPath("C:\\Made\\new.txt"), "new");
    auto parsed = ParseJournal("RUXRUN\t1\tTool 1.0\nD\tC:\\Made\nF\tC:\\Made\\new.txt\nthis is no change\n");
    ASSERT_TRUE(parsed);
    const auto problems = UndoChanges(files, registry, parsed->changes);
    EXPECT_EQ(problems, std::vector<std::string>{"a line of the journal that cannot be read"});
    EXPECT_FALSE(files.exists("C:\\Made"));
}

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
