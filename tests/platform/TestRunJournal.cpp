// The journal of an installer's run: its lines read back as written whatever the names hold, the
// lines of journals already on disk keep their meaning, a journal is read line by line within a
// bound that no run reaches, and the next start finishes only the dead runs that registered their
// journals in the journal folder, checked whole before anything is undone, leaving what another
// product's record lists.
#include "platform/RunJournal.h"
#include "platform/RunRecovery.h"
#include "platform/TestRunFile.h"
#include "platform/WindowsNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <fstream>
#include <tuple>
#include <unistd.h>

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
    // A journal of a dead run in the journal folder, registered as its run's.
    std::string plantRun(const std::string& name, const std::string& text) {
        const std::string path = journalFolder(machine) + "\\" + name;
        testing_support::writeFile(host(path), text);
        EXPECT_TRUE(registerRun(registry, name, "Planted 1.0").ok());
        return path;
    }
    std::vector<std::string> namesIn(const std::string& folder) const { return testing_support::namesIn(host(folder)); }
    bool registered() const { return registry.keyExists(RegRoot::LocalMachine, "Software\\RUX").valueOr(true); }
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
        keyChange(change::NewValue, RegRoot::LocalMachine, "", "On the root itself"),
        oldValueChange(RegRoot::CurrentUser, "", {"User", 1, {'A', 0}}),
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
        {"V\t3\t\tName", keyChange(change::NewValue, RegRoot::LocalMachine, "", "Name")},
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
    EXPECT_EQ(problems, std::vector<std::string>{"line 4 of the journal cannot be read"});
    EXPECT_FALSE(files.exists("C:\\Made"));
}

// Read in pieces, a line at a time: a run of 100,000 files whose paths fill their 259 characters
// reads whole, lines across the pieces included; a file past the bound is told by its size alone
// (a sparse 200 GB one as well); a first line that never ended is a run that changed nothing.
TEST(RunJournalReading, ReadsLineByLineWithinABoundNoRunReaches) {
    testing_support::TempFolder folder{"reading"};
    const fs::path file = folder / "RUX1.RUN";
    std::vector<Change> written;
    {
        std::ofstream out(file, std::ios::binary);
        out << encodeHeader("Big 1.00");
        for (int i = 0; i < 100000; ++i) {
            std::string path = "C:\\Program Files\\Big\\" + std::to_string(i) + "\\";
            path.append(259 - path.size(), 'f');
            written.push_back(pathChange(change::Replaced, path, "C:\\Windows\\RUXRuns\\RUX1." + std::to_string(i + 1000)));
            out << encodeChange(written.back());
        }
        out << "F\tC:\\cut off as the process";
    }
    ASSERT_LT(fs::file_size(file), MaxJournalBytes / 4);
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    JournalRead read = readJournal(fd);
    ASSERT_EQ(read.kind, JournalRead::Read) << read.why;
    EXPECT_EQ(read.text.displayName, "Big 1.00");
    EXPECT_EQ(read.text.changes, written);

    EXPECT_EQ(readJournal(fd, 1000).kind, JournalRead::TooLarge);
    ASSERT_EQ(::ftruncate(fd, off_t(200) << 30), 0);
    read = readJournal(fd);
    EXPECT_EQ(read.kind, JournalRead::TooLarge);
    EXPECT_NE(read.why.find("200 GB"), std::string::npos) << read.why;
    ::close(fd);

    const struct {
        std::string bytes;
        JournalRead::Kind kind;
    } firstLines[] = {
        {"", JournalRead::TornFirstLine},
        {"RUXR", JournalRead::TornFirstLine},
        {"RUXRUN\t1\tBig 1.0", JournalRead::TornFirstLine},
        {"RUXRUN\t1\tBig 1.0\n", JournalRead::Read},
        {"RUXRUN\t2\tBig 1.0\nF\tC:\\a\n", JournalRead::NotAJournal},
        {std::string(100, '\0'), JournalRead::NotAJournal},
        {"RUXRUN\t1\t" + std::string(1 << 20, 'x'), JournalRead::NotAJournal},  // longer than any first line
    };
    for (const auto& c : firstLines) {
        testing_support::writeFile(file, c.bytes);
        const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(readJournal(in).kind, c.kind) << c.bytes.substr(0, 40);
        ::close(in);
    }
}

// A dead run that registered its journal is rolled back from its own folder: its original comes
// back from its own copy, its new file, folder, key and value go, and so do its journal and its
// registration (with the keys that held nothing else).
TEST_F(JournalFolder, ARegisteredRunIsUndoneFromItsOwnFolderAndUnregistered) {
    testing_support::writeFile(host("C:\\Tool\\a.dll"), "installed");
    testing_support::writeFile(host("C:\\Windows\\RUXRuns\\RUX1.001"), "original");
    testing_support::writeFile(host("C:\\Tool\\Sub\\new.txt"), "new");
    ASSERT_TRUE(registry.createKey(RegRoot::CurrentUser, "Software\\Tool").ok());
    ASSERT_TRUE(registry.setString(RegRoot::CurrentUser, "Software\\Tool", "Path", "C:\\Tool").ok());
    // A value on the root itself, as a run wrote it before such keys were refused.
    ASSERT_TRUE(registry.setString(RegRoot::CurrentUser, "", "Stray", "x").ok());
    plantRun("RUX1.RUN", "RUXRUN\t1\tTool 1.0\nR\tC:\\Tool\\a.dll\tC:\\Windows\\RUXRuns\\RUX1.001\n"
                         "D\tC:\\Tool\\Sub\nF\tC:\\Tool\\Sub\\new.txt\nK\t2\tSoftware\\Tool\nV\t2\tSoftware\\Tool\tPath\n"
                         "V\t2\t\tStray\n");
    const auto runs = finishUnfinishedRuns(machine);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].displayName, "Tool 1.0");
    EXPECT_TRUE(runs[0].undone()) << ::testing::PrintToString(runs[0].problems);
    EXPECT_EQ(testing_support::readFile(host("C:\\Tool\\a.dll")), "original");
    EXPECT_FALSE(files.exists("C:\\Tool\\Sub"));
    EXPECT_FALSE(*registry.keyExists(RegRoot::CurrentUser, "Software\\Tool"));
    EXPECT_FALSE(registry.queryValue(RegRoot::CurrentUser, "", "Stray"));
    EXPECT_EQ(namesIn(journalFolder(machine)), std::vector<std::string>{});
    EXPECT_FALSE(registered());
    EXPECT_TRUE(finishUnfinishedRuns(machine).empty());
}

// A registered journal is checked whole before anything of it is undone: one line that names what
// Setup would not change, an original kept anywhere but as its own numbered copy, a work file no
// run makes or a line that cannot be read, and not even its sound first change is undone. It is
// told once, set aside with what it kept, and unregistered.
TEST_F(JournalFolder, AJournalNamingWhatSetupWouldNotTouchIsNotObeyedAtAll) {
    testing_support::TempFolder outside{"outside"};
    testing_support::writeFile(outside / "victim.txt", "not the machine's");
    fs::create_directory_symlink(outside.path(), host("C:\\Out"));
    testing_support::writeFile(host("C:\\Windows\\Temp\\evil.exe"), "evil");
    const std::string victim = machine.windowsPath(outside / "victim.txt");
    const struct {
        const char* name;
        std::string line;
        std::string said;
    } cases[] = {
        {"outside the drives", "F\t" + victim, "lies outside this machine's drives"},
        {"through a link out", "F\tC:\\Out\\victim.txt", "lies outside this machine's drives"},
        {"a name Windows cannot hold", "F\tC:\\Made\\nul.txt", "is the device name nul"},
        {"a dot level", "D\tC:\\Made\\..\\Windows", "ends with a dot"},
        {"no full path", "F\tMade\\new.txt", "it is no full path"},
        {"the journal folder", "F\tC:\\Windows\\RUXRuns\\RUX2.RUN", "where runs keep their journals"},
        {"a copy in Temp", "R\tC:\\Other\\app.exe\tC:\\Windows\\Temp\\evil.exe", "no copy of this journal's own"},
        {"another journal's copy", "R\tC:\\Other\\app.exe\tC:\\Windows\\RUXRuns\\RUX2.001", "no copy of this journal's own"},
        {"moved elsewhere", "M\tC:\\Other\\app.exe\tC:\\Windows\\Temp\\evil.exe", "no copy of this journal's own"},
        {"a work file no run makes", "T\tC:\\Other\\app.exe", "as a work file, which no run makes"},
        {"a line that cannot be read", "Q\tC:\\Other\\app.exe", "line 3 of the journal cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::writeFile(host("C:\\Made\\new.txt"), "new");
        testing_support::writeFile(host("C:\\Windows\\RUXRuns\\RUX1.001"), "kept");
        const std::string journal = plantRun("RUX1.RUN", "RUXRUN\t1\tTool 1.0\nF\tC:\\Made\\new.txt\n" + c.line + "\n");
        const auto runs = finishUnfinishedRuns(machine);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(runs[0].unfinishable());
        EXPECT_EQ(runs[0].journal, journal);
        const std::string said = ::testing::PrintToString(runs[0].problems);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_TRUE(files.exists("C:\\Made\\new.txt")) << "nothing is undone";
        EXPECT_EQ(testing_support::readFile(outside / "victim.txt"), "not the machine's");
        EXPECT_TRUE(files.exists("C:\\Windows\\Temp\\evil.exe"));
        // Set aside with its own copy, unregistered: later starts do not ask again.
        EXPECT_EQ(runs[0].setAside, "C:\\Windows\\RUXRuns\\Set aside\\RUX1");
        EXPECT_EQ(namesIn(runs[0].setAside), (std::vector<std::string>{"RUX1.001", "RUX1.RUN"}));
        EXPECT_EQ(namesIn(journalFolder(machine)), std::vector<std::string>{"Set aside"});
        EXPECT_FALSE(registered());
        EXPECT_TRUE(finishUnfinishedRuns(machine).empty());
        fs::remove_all(host(setAsideFolder(machine)));
    }
}

// Each problem names its path once, and a long one shortened in its middle, so that a box of the
// first few stays a few lines each: outside the drives, or through a link out of them.
TEST_F(JournalFolder, EachProblemNamesItsPathOnceShortenedInItsMiddle) {
    testing_support::TempFolder outside{"outside"};
    fs::create_directory_symlink(outside.path(), host("C:\\Out"));
    std::string far = machine.windowsPath(outside.path());
    std::string deep = "C:\\Out";
    for (int i = 0; i < 8; ++i) {
        far += "\\" + std::string(120, char('a' + i));
        deep += "\\" + std::string(120, char('a' + i));
    }
    far += "\\far.txt";
    deep += "\\deep.txt";
    plantRun("RUX1.RUN", "RUXRUN\t1\tTool 1.0\nF\t" + far + "\nF\t" + deep + "\n");
    const auto runs = finishUnfinishedRuns(machine);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].problems.size(), 3u);  // the heading, then one line each
    for (const auto& [problem, path, said] :
         {std::tuple{runs[0].problems[1], far, std::string("which Setup may not change: it lies outside this machine's drives")},
          {runs[0].problems[2], deep,
           "which Setup may not change: it lies outside this machine's drives: C:\\Out is a link that leads out of them"}}) {
        EXPECT_LT(problem.size(), 250u) << problem;
        EXPECT_NE(problem.find(compactPath(path)), std::string::npos) << problem;
        EXPECT_NE(problem.find(said), std::string::npos) << problem;
        EXPECT_EQ(problem.find(path.substr(0, 30)), problem.rfind(path.substr(0, 30))) << "named twice: " << problem;
    }
}

// What another registered product's record lists stays for it, though the dead run's journal says
// the run made it: its file, folder, key and value. The run's own file goes, and a value that the
// run wrote over comes back.
TEST_F(JournalFolder, ARollbackLeavesWhatAnotherProductsRecordLists) {
    auto entry = [](uint8_t type, const std::string& name, const std::string& value) {
        std::string e(521, '\0');
        e[0] = char(type);
        e.replace(1, name.size(), name);
        e.replace(261, value.size(), value);
        return e;
    };
    const std::string name = "Other 1.00";
    std::string record(4, '\0');
    record[0] = char(name.size() + 1);
    record += name + '\0' + std::string("\x04\0\0\0", 4);
    record += entry(1, "C:\\Shared", "") + entry(0, "c:/shared/A.TXT", "") + entry(4, "Software\\Shared", "") +
              entry(4, "Software\\Shared", "V");
    testing_support::writeFile(host("C:\\Windows\\UninstOther100.RUX"), record);
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name;
    ASSERT_TRUE(registry.createKey(RegRoot::LocalMachine, key).ok());
    ASSERT_TRUE(registry.setString(RegRoot::LocalMachine, key, "UninstallString", "C:\\Windows\\RUXUninst C:\\Windows\\UninstOther100.RUX").ok());
    testing_support::writeFile(host("C:\\Shared\\a.txt"), "other's");
    testing_support::writeFile(host("C:\\Shared\\mine.txt"), "the run's");
    ASSERT_TRUE(registry.createKey(RegRoot::LocalMachine, "Software\\Shared").ok());
    ASSERT_TRUE(registry.setString(RegRoot::LocalMachine, "Software\\Shared", "V", "other's").ok());
    ASSERT_TRUE(registry.setString(RegRoot::LocalMachine, "Software\\Shared", "W", "the run's").ok());
    plantRun("RUX1.RUN", "RUXRUN\t1\tMine 1.0\nD\tC:\\Shared\nF\tC:\\Shared\\a.txt\nF\tC:\\Shared\\mine.txt\n"
                         "K\t3\tSoftware\\Shared\nV\t3\tSoftware\\Shared\tV\nS\t3\tSoftware\\Shared\tW\t1\t6F6C6400\n");
    const auto runs = finishUnfinishedRuns(machine);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].undone()) << ::testing::PrintToString(runs[0].problems);
    EXPECT_EQ(testing_support::readFile(host("C:\\Shared\\a.txt")), "other's");
    EXPECT_FALSE(files.exists("C:\\Shared\\mine.txt"));
    EXPECT_EQ(registry.queryValue(RegRoot::LocalMachine, "Software\\Shared", "V")->data.size(), 8u);
    EXPECT_EQ(registry.queryValue(RegRoot::LocalMachine, "Software\\Shared", "W")->data, (std::vector<uint8_t>{'o', 'l', 'd', 0}));
}

// However many problems a run has, what a box says of it is the first few and how many more, then
// where its journal went.
TEST(RunJournalTelling, ABoxSaysTheFirstFewProblemsAndHowManyMore) {
    UnfinishedRun run;
    run.journal = "C:\\Windows\\RUXRuns\\RUX9.RUN";
    run.setAside = "C:\\Windows\\RUXRuns\\Set aside\\RUX9";
    for (int i = 0; i < 567; ++i) run.problems.push_back("problem " + std::to_string(i));
    EXPECT_EQ(unfinishedDetails(run),
              "problem 0\nproblem 1\nproblem 2\nproblem 3\nproblem 4\nand 562 more\n\nIts journal C:\\Windows\\RUXRuns\\RUX9.RUN "
              "and the originals it kept have been set aside in C:\\Windows\\RUXRuns\\Set aside\\RUX9; Setup does not ask again.");
}

// A journal of the journal folder without its registration is no run's to obey; one whose last line
// says its run ended (complete, or rolled back whole) was left by a run killed after it unregistered
// and before it deleted its journal: it goes without a word, and nothing of it is undone.
TEST_F(JournalFolder, AnUnregisteredJournalGoesWithoutAWordOnlyWhenItsRunEnded) {
    const struct {
        const char* name;
        const char* last;  // the lines after the run's one change
        bool told;
    } cases[] = {
        {"complete", "C\n", false},
        {"rolled back whole", "U\n", false},
        {"neither", "", true},
        {"marked, then changed on", "U\nF\tC:\\Made\\more.txt\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::writeFile(host("C:\\Made\\new.txt"), "new");
        testing_support::writeFile(host("C:\\Windows\\RUXRuns\\RUX1.RUN"),
                                   std::string("RUXRUN\t1\tTool 1.0\nF\tC:\\Made\\new.txt\n") + c.last);
        const auto runs = finishUnfinishedRuns(machine);
        EXPECT_EQ(runs.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_TRUE(runs[0].foreign && !runs[0].setAside.empty());
        }
        EXPECT_TRUE(files.exists("C:\\Made\\new.txt")) << "nothing is undone";
        EXPECT_EQ(namesIn(journalFolder(machine)), c.told ? std::vector<std::string>{"Set aside"} : std::vector<std::string>{});
        fs::remove_all(host(setAsideFolder(machine)));
    }
}

// Files of the journal are found as Windows finds them, whatever the order of the lines: in
// another case, beside names that are gone, in folders that are gone.
TEST_F(JournalFolder, TheRollbackFindsFilesInAnyCaseBesideFilesAndFoldersThatAreGone) {
    testing_support::writeFile(host("C:\\Tool\\a.txt"), "the run's");
    plantRun("RUX1.RUN", "RUXRUN\t1\tTool 1.0\nD\tC:\\Tool\nF\tC:\\Tool\\A.TXT\nF\tC:\\Tool\\gone.txt\n"
                         "D\tC:\\Never\nF\tC:\\Never\\x.txt\n");
    const auto runs = finishUnfinishedRuns(machine);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].undone()) << ::testing::PrintToString(runs[0].problems);
    EXPECT_FALSE(files.exists("C:\\Tool"));
}

namespace {

constexpr const char* OtherRecord = "C:\\Windows\\UninstOther100.RUX";
constexpr const char* OtherFile = "C:\\Shared\\lib.dll";
const std::string Uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::string SharedDlls = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// Another product, registered, whose record lists a shared file it counted.
struct OtherProduct : JournalFolder {
    void SetUp() override {
        std::string record(4, '\0');
        const std::string name = "Other 1.00";
        record[0] = char(name.size() + 1);
        record += name + '\0' + std::string("\x01\0\0\0", 4);
        std::string entry(521, '\0');
        entry.replace(1, std::strlen(OtherFile), OtherFile);
        record += entry;
        testing_support::writeFile(host(OtherRecord), record);
        ASSERT_TRUE(registry.createKey(RegRoot::LocalMachine, Uninstall + name).ok());
        ASSERT_TRUE(registry.setString(RegRoot::LocalMachine, Uninstall + name, "DisplayName", name).ok());
        ASSERT_TRUE(registry.setString(RegRoot::LocalMachine, Uninstall + name, "UninstallString",
                                       std::string("C:\\Windows\\RUXUninst ") + OtherRecord).ok());
        testing_support::writeFile(host(OtherFile), "shared");
        ASSERT_TRUE(registry.setDword(RegRoot::LocalMachine, SharedDlls, OtherFile, 1).ok());
    }
    std::optional<uint32_t> count(const std::string& file) const {
        auto v = registry.queryValue(RegRoot::LocalMachine, SharedDlls, file);
        if (!v || v->data.size() != 4) return std::nullopt;
        return uint32_t(v->data[0]) | uint32_t(v->data[1]) << 8;
    }
};

std::string dwordHex(uint32_t n) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", n & 255, (n >> 8) & 255, (n >> 16) & 255, n >> 24);
    return hex;
}

}  // namespace

// Whatever a registered journal says, its rollback leaves another registered product's record, the
// keys and values of its registration and the uses of the counts of the files its record lists:
// such a count goes down by the run's one use at most and never below the other records' uses.
// The run's own file and count go.
TEST_F(OtherProduct, ARollbackLeavesAnotherProductsRecordRegistrationAndCounts) {
    const auto recordBefore = testing_support::readFile(host(OtherRecord));
    testing_support::writeFile(host("C:\\Mine\\mine.dll"), "mine");
    ASSERT_TRUE(registry.setDword(RegRoot::LocalMachine, SharedDlls, "C:\\Mine\\mine.dll", 1).ok());
    const std::string key = Uninstall + "Other 1.00";
    plantRun("RUX1.RUN", "RUXRUN\t1\tMine 1.0\nF\t" + std::string(OtherRecord) + "\nK\t3\t" + key + "\nV\t3\t" + key +
                             "\tDisplayName\nS\t3\t" + key + "\tUninstallString\t1\t6576696C00\nV\t3\t" + SharedDlls + "\t" +
                             OtherFile + "\nF\tC:\\Mine\\mine.dll\nV\t3\t" + SharedDlls + "\tC:\\Mine\\mine.dll\n");
    auto runs = finishUnfinishedRuns(machine);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].undone()) << ::testing::PrintToString(runs[0].problems);
    EXPECT_EQ(testing_support::readFile(host(OtherRecord)), recordBefore);
    EXPECT_EQ(registry.values(RegRoot::LocalMachine, key)->size(), 2u);
    EXPECT_EQ(registry.queryValue(RegRoot::LocalMachine, key, "UninstallString")->data.size(),
              std::string("C:\\Windows\\RUXUninst ").size() + std::strlen(OtherRecord) + 1);
    EXPECT_EQ(count(OtherFile), 1u);
    EXPECT_FALSE(files.exists("C:\\Mine\\mine.dll"));
    EXPECT_EQ(count("C:\\Mine\\mine.dll"), std::nullopt);

    // The counts of the file the other record lists, whatever a line of the journal says.
    const struct {
        const char* name;
        uint32_t now;
        std::string line;  // of its count
        uint32_t after;
    } counts[] = {
        {"the run made it", 2, "V", 1},
        {"the run raised it", 2, "S\t4\t" + dwordHex(1), 1},
        {"a line that would take more than one use", 3, "S\t4\t" + dwordHex(0), 2},
        {"a line that would take the other's use", 1, "S\t4\t" + dwordHex(0), 1},
        {"a line that would raise it", 2, "S\t4\t" + dwordHex(5), 2},
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(registry.setDword(RegRoot::LocalMachine, SharedDlls, OtherFile, c.now).ok());
        const std::string line = c.line == "V" ? "V\t3\t" + SharedDlls + "\t" + OtherFile
                                               : "S\t3\t" + SharedDlls + "\t" + OtherFile + c.line.substr(1);
        plantRun("RUX2.RUN", "RUXRUN\t1\tMine 1.0\n" + line + "\n");
        runs = finishUnfinishedRuns(machine);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(runs[0].problems.empty()) << ::testing::PrintToString(runs[0].problems);
        EXPECT_EQ(count(OtherFile), c.after);
    }

    // An original the journal would put back over the other product's record waits, set aside, and
    // is told.
    testing_support::writeFile(host("C:\\Windows\\RUXRuns\\RUX3.001"), "hostile");
    plantRun("RUX3.RUN", "RUXRUN\t1\tMine 1.0\nR\t" + std::string(OtherRecord) + "\tC:\\Windows\\RUXRuns\\RUX3.001\n");
    runs = finishUnfinishedRuns(machine);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].unfinishable());
    EXPECT_NE(::testing::PrintToString(runs[0].problems).find("it is the uninstall record of Other 1.00"), std::string::npos)
        << ::testing::PrintToString(runs[0].problems);
    EXPECT_EQ(testing_support::readFile(host(OtherRecord)), recordBefore);
    EXPECT_EQ(namesIn(runs[0].setAside), (std::vector<std::string>{"RUX3.001", "RUX3.RUN"}));
}

// A test run's work files: held, they stay through any start and are no file in use to anyone
// else; let go (the run killed), the next start of any kind removes them, and only them.
TEST_F(JournalFolder, ATestRunsWorkFilesStayWhileItLivesAndGoWithTheNextStartAfter) {
    ASSERT_TRUE(machine.setEnvironment("TMP", "C:\\Work").ok());
    fs::create_directories(host("C:\\Work"));
    auto held = TestRunFile::make(files, "C:\\Work");
    ASSERT_TRUE(held) << held.error().text;
    EXPECT_TRUE(isTestRunFileName(held->path().substr(8))) << held->path();
    EXPECT_FALSE(files.inUse(held->path()));
    std::vector<std::string> dead;
    for (const std::string folder : {"C:\\Work", "C:\\Windows\\Temp"}) {
        auto made = TestRunFile::make(files, folder);
        ASSERT_TRUE(made);
        dead.push_back(made->path());
    }
    // Named like one, but none: a folder, a link, a real run's work file.
    testing_support::TempFolder outside{"outside"};
    testing_support::writeFile(outside / "target.txt", "outside");
    fs::create_directory(host("C:\\Work\\RUT1.TMP"));
    fs::create_symlink(outside / "target.txt", host("C:\\Work\\RUT2.TMP"));
    testing_support::writeFile(host("C:\\Work\\RUX3.TMP"), "a real run's");

    EXPECT_TRUE(finishUnfinishedRuns(machine).empty());
    for (const auto& path : dead) EXPECT_FALSE(files.exists(path)) << path;
    EXPECT_TRUE(files.exists(held->path()));
    EXPECT_EQ(namesIn("C:\\Work").size(), 4u);
    EXPECT_EQ(testing_support::readFile(outside / "target.txt"), "outside");
    removeDeadTestRunFiles(machine);
    EXPECT_TRUE(files.exists(held->path()));
    held->remove();
    EXPECT_EQ(namesIn("C:\\Work"), (std::vector<std::string>{"RUT1.TMP", "RUT2.TMP", "RUX3.TMP"}));
}
