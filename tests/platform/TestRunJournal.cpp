// The journal of an installer's run: its lines read back as written whatever the names hold, the
// lines of journals already on disk keep their meaning, and the next start finishes a dead run's
// journal, tells what it could not undo, and leaves alone what is not a dead run's journal.
#include "platform/RunJournal.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/TempFolder.h"

namespace fs = std::filesystem;
using namespace platform;
using namespace platform::journal;

namespace {

struct JournalFolder : ::testing::Test {
    testing_support::TempFolder folder{"journal"};
    Machine machine = *Machine::openAt(folder / "machine");
    Files files{machine, WriteScope::MachineDrives};
    Registry registry{machine};

    fs::path host(const std::string& path) const { return *machine.hostPath(path); }
    fs::path plant(const std::string& name, const std::string& text) const {
        const fs::path file = host(machine.tempFolder() + "\\" + name);
        testing_support::writeFile(file, text);
        return file;
    }
    std::vector<std::string> tempNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(host(machine.tempFolder())))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

TEST(RunJournalFormat, EveryKindOfChangeReadsBackAsWrittenWhateverItsTextsHold) {
    const std::string odd = std::string("tab\there, line\nbreak, cr\r, %41 per cent, del\x7f, ANSI \xe9, ") + '\x01';
    const std::vector<Change> changes = {
        pathChange(change::TempFile, "C:\\Windows\\Temp\\RUX1.TMP"),
        pathChange(change::NotOurs, "C:\\Windows\\Temp\\RUX2.TMP"),
        pathChange(change::NewFile, "C:\\Program Files\\Tool\\" + odd),
        pathChange(change::NewFolder, "C:\\Program Files\\Tool"),
        keyChange(change::NewKey, RegRoot::ClassesRoot, ".tool"),
        keyChange(change::NewValue, RegRoot::Users, ".DEFAULT\\Software\\Tool", odd),
        keyChange(change::NewValue, RegRoot::CurrentUser, "Software\\Tool", ""),
        oldValueChange(RegRoot::LocalMachine, "Software\\Tool", {"", 255, {0, 1, 0xFF, '\n', '\t'}}),
        oldValueChange(RegRoot::LocalMachine, "Software\\Tool", {"Empty", 3, {}}),
        pathChange(change::Replaced, "C:\\Tool\\a.dll", "C:\\Windows\\Temp\\RUX1A.001"),
        pathChange(change::Moved, "C:\\Windows\\UninstTool10.RUX", "C:\\Windows\\UninstTool10.RUX.damaged"),
        pathChange(change::Complete, {}),
    };
    std::string text = encodeHeader("Tool\t1.0");
    EXPECT_EQ(text, "RUXRUN\t1\tTool%091.0\n");
    for (const auto& c : changes) {
        const std::string line = encodeChange(c);
        ASSERT_EQ(line.back(), '\n');
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        EXPECT_EQ(decodeChange(std::string_view(line).substr(0, line.size() - 1)), c) << line;
        text += line;
    }
    auto parsed = parseJournal(text + "F\tC:\\cut off as the process ");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->displayName, "Tool\t1.0");
    EXPECT_EQ(parsed->changes, changes);

    for (const char* bad : {"", "Q\tC:\\x", "F", "F\t", "F\tC:\\a\tC:\\b", "K\t0\tSoftware", "K\t5\tSoftware",
                            "V\t1\tSoftware", "F\tC:\\%4", "F\tC:\\%GG", "S\t3\tKey\tName\t1\tABC", "S\t3\tKey\tName\tx\t00",
                            "S\t3\tKey\tName\t4294967296\t00", "R\tC:\\a", "R\t\tC:\\b", "C\tmore"})
        EXPECT_FALSE(decodeChange(bad)) << bad;
    EXPECT_FALSE(parseJournal("RUXRUN\t2\tTool\n"));
    EXPECT_FALSE(parseJournal("RUXRUN\t1\tTool"));
    EXPECT_FALSE(parseJournal("RUXRUN\t1\tTo%4\n"));
}

// Journals that runs left on disk are read by the lines as they stand there: the same bytes give
// the same change, and each change is written as those bytes.
TEST(RunJournalFormat, TheLinesOfJournalsOnDiskKeepTheirMeaning) {
    const struct {
        const char* line;
        Change change;
    } cases[] = {
        {"T\tC:\\Windows\\Temp\\RUX1.TMP", pathChange(change::TempFile, "C:\\Windows\\Temp\\RUX1.TMP")},
        {"X\tC:\\Windows\\Temp\\RUX2.TMP", pathChange(change::NotOurs, "C:\\Windows\\Temp\\RUX2.TMP")},
        {"F\tC:\\Tool\\50%25%09off.txt", pathChange(change::NewFile, "C:\\Tool\\50%\toff.txt")},
        {"D\tC:\\Tool", pathChange(change::NewFolder, "C:\\Tool")},
        {"K\t1\t.tool", keyChange(change::NewKey, RegRoot::ClassesRoot, ".tool")},
        {"V\t2\tSoftware\\Tool\t", keyChange(change::NewValue, RegRoot::CurrentUser, "Software\\Tool", "")},
        {"V\t4\t.DEFAULT\\Tool\tName", keyChange(change::NewValue, RegRoot::Users, ".DEFAULT\\Tool", "Name")},
        {"S\t3\tSoftware\\Tool\tPath\t1\t43003A00", oldValueChange(RegRoot::LocalMachine, "Software\\Tool", {"Path", 1, {'C', 0, ':', 0}})},
        {"R\tC:\\Tool\\a.dll\tC:\\Windows\\Temp\\RUX1A.001", pathChange(change::Replaced, "C:\\Tool\\a.dll", "C:\\Windows\\Temp\\RUX1A.001")},
        {"M\tC:\\a.RUX\tC:\\a.RUX.damaged", pathChange(change::Moved, "C:\\a.RUX", "C:\\a.RUX.damaged")},
        {"C", pathChange(change::Complete, {})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeChange(c.change), std::string(c.line) + "\n");
        EXPECT_EQ(decodeChange(c.line), c.change) << c.line;
    }
    // Lower-case hex digits are read as well.
    EXPECT_EQ(decodeChange("S\t3\tKey\t\t3\tab%"), std::nullopt);
    EXPECT_EQ(decodeChange("S\t3\tKey\t\t3\tabcd")->data, (std::vector<uint8_t>{0xAB, 0xCD}));
}

TEST(RunJournalFormat, OnlyTheNamesOfJournalsAreJournals) {
    EXPECT_EQ(journalStem(0x1F3A), "RUX1F3A");
    for (const char* name : {"RUX1.RUN", "rux1f3a.run", "RUXFFFF.RUN", "RUXabcde.Run"}) EXPECT_TRUE(isJournalName(name)) << name;
    for (const char* name : {"RUX.RUN", "RUX123456.RUN", "RUXG1.RUN", "RUX1.TMP", "RUX1A.001", "XUX1.RUN", "RUX1.RUNX", ""})
        EXPECT_FALSE(isJournalName(name)) << name;
}

TEST_F(JournalFolder, AnUnreadableLineIsReportedAndTheRestIsUndone) {
    testing_support::writeFile(host("C:\\Made\\new.txt"), "new");
    auto parsed = parseJournal("RUXRUN\t1\tTool 1.0\nD\tC:\\Made\nF\tC:\\Made\\new.txt\nthis is no change\n");
    ASSERT_TRUE(parsed);
    const auto problems = undoChanges(files, registry, parsed->changes);
    EXPECT_EQ(problems, std::vector<std::string>{"a line of the journal that cannot be read"});
    EXPECT_FALSE(files.exists("C:\\Made"));
}

// A damaged journal is undone as far as it can be read and stays, told again at each start; one
// whose run died as it made it goes; a file of that name that is no journal stays untouched; a run
// that had changed nothing but its work files is told as such.
TEST_F(JournalFolder, TheNextStartFinishesEachDeadRunAndTouchesNothingElse) {
    testing_support::writeFile(host("C:\\Made\\new.txt"), "new");
    testing_support::writeFile(host("C:\\Windows\\Temp\\RUX9.TMP"), "work");
    ASSERT_TRUE(registry.createKey(RegRoot::LocalMachine, "Software\\Made").ok());
    plant("RUX1.RUN", "RUXRUN\t1\tDamaged 1.0\nD\tC:\\Made\nF\tC:\\Made\\new.txt\nK\t3\tSoftware\\Made\nQ\tx\n");
    plant("RUX2.RUN", "RUXRUN\t1\tOnly work 1.0\nT\tC:\\Windows\\Temp\\RUX9.TMP\n");
    plant("RUX3.RUN", "RUXRU");
    plant("RUX4.RUN", "");
    plant("RUX5.RUN", "something else of that name\n");

    const auto runs = finishUnfinishedRuns(machine);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].displayName, "Damaged 1.0");
    EXPECT_TRUE(runs[0].undone());
    EXPECT_EQ(runs[0].problems, std::vector<std::string>{"a line of the journal that cannot be read"});
    EXPECT_EQ(runs[1].displayName, "Only work 1.0");
    EXPECT_TRUE(runs[1].changedNothing);
    EXPECT_FALSE(runs[1].undone());
    EXPECT_TRUE(runs[1].problems.empty());
    EXPECT_FALSE(files.exists("C:\\Made"));
    EXPECT_FALSE(*registry.keyExists(RegRoot::LocalMachine, "Software\\Made"));
    EXPECT_EQ(tempNames(), (std::vector<std::string>{"RUX1.RUN", "RUX5.RUN"}));

    // Told again, with nothing more to undo.
    const auto again = finishUnfinishedRuns(machine);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].problems, runs[0].problems);
    EXPECT_EQ(tempNames(), (std::vector<std::string>{"RUX1.RUN", "RUX5.RUN"}));
}
