// The creating operations one by one: replace test, logged folders, keys, program group,
// shortcuts, registry entries, names that would leave their folder, paths that do not fit, and
// the uninstall record with its registration.
#include "InstallerTestSupport.h"
#include "installer/logic/StringTable.h"
#include "platform/Faults.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "support/PeImage.h"
#include "support/TempFolder.h"

using namespace setup;
using namespace setup_test;
using platform::RegRoot;

namespace {

// Each test gets an empty SetupInfo with just a product name, version and one file record at index
// 0 whose time is kFileTime, plus a rebuilt variable table, so the replace test and the record
// name have known inputs.
struct Writers : ::testing::Test {
    SetupRun run;
    CSetupApp& app = *run.app;
    platform::Files files{run.machine};
    platform::Registry registry{run.machine};

    void SetUp() override {
        app.setupInfo = SetupInfo{};
        app.info().header.productName = "Tool";
        app.info().header.version = "1.0";
        app.info().files.push_back(FileRecord{});
        app.info().files[0].time = kFileTime;
        ASSERT_TRUE(app.BuildVariableTable());
    }
    // Writes the bytes through the machine's host path, creating parent folders, then sets all
    // three file times to `time`, so a case's age is exact to the tick.
    void put(const std::string& path, std::string_view bytes, uint64_t time = kFileTime) {
        auto host = run.machine.hostPath(path);
        ASSERT_TRUE(host);
        std::filesystem::create_directories(host->parent_path());
        testing_support::writeFile(*host, bytes);
        platform::FileTime t{time};
        ASSERT_TRUE(files.setTimes(path, {t, t, t}));
    }
    // Renders each change-log entry as "type name", adding " | value" only when the value is not
    // empty, so whole logs compare as string lists.
    std::vector<std::string> logged() {
        std::vector<std::string> out;
        for (const auto& e : app.changeLog.entries)
            out.push_back(std::to_string(e.type) + " " + e.name + (e.value.empty() ? "" : " | " + e.value));
        return out;
    }
};

// A PE image carrying the two given version words and zero for the rest.
std::string pe(uint32_t ms, uint32_t ls) { return testing_support::makePeImage(testing_support::PeVersionFields{ms, ls, 0, 0}); }

}  // namespace

// The version decides first and the time only when neither file gives one: a lower version is kept
// even when newer, equal versions replace only when the record is later, and a new file without a
// version replaces one that has it.
TEST_F(Writers, ReplaceTestByVersionThenByTime) {
    struct Case {
        const char* what;
        std::string newFile;
        std::optional<std::string> existing;
        int64_t existingAge;  // existing file's time minus the record's, in ticks
        bool replace;
    };
    const std::string noVersion = "plain bytes";
    const std::vector<Case> cases{
        {"no destination", noVersion, std::nullopt, 0, true},
        {"higher version, older time", pe(2, 0), pe(1, 9), +100, true},
        {"lower version, newer time", pe(1, 0), pe(1, 1), -100, false},
        {"same version, record later", pe(1, 1), pe(1, 1), -1, true},
        {"same version, equal time", pe(1, 1), pe(1, 1), 0, false},
        {"only the destination has a version", noVersion, pe(9, 9), -1, true},
        {"no versions, existing newer", noVersion, noVersion, +1, false},
    };
    for (const auto& c : cases) {
        // The same two paths serve every case; the destination is removed first so one case's file
        // cannot carry into the next.
        const std::string temp = "C:\\Windows\\Temp\\new.tmp", dest = "C:\\Dest\\file.dll";
        put(temp, c.newFile);
        (void)files.remove(dest);
        // The existing file's time is the record's time plus the case's age, e.g. kFileTime - 100
        // for the "lower version, newer time" case's opposite.
        if (c.existing) put(dest, *c.existing, uint64_t(int64_t(kFileTime) + c.existingAge));
        EXPECT_EQ(app.ShouldReplaceFile(temp, dest, 0), c.replace) << c.what;
    }
}

TEST_F(Writers, HexPairsDecodeEitherCase) {
    EXPECT_EQ(CSetupApp::HexPairToByte("0a"), 0x0A);
    EXPECT_EQ(CSetupApp::HexPairToByte("FF"), 0xFF);
    EXPECT_EQ(CSetupApp::HexPairToByte("1B"), 0x1B);
    EXPECT_EQ(CSetupApp::HexPairToByte("90"), 0x90);
}

// A file stands where the first new level should be; the scripted box answers Retry and the event
// hook removes the file when the box shows, so the second try succeeds and both new levels are
// logged as type 1.
TEST_F(Writers, FolderLevelsAreLoggedOnceAndBlockedLevelsRetried) {
    put("C:\\Apps\\Blocker", "a file where a folder is wanted");
    run.ui.onEvent = [&](const std::string&) { (void)files.remove("C:\\Apps\\Blocker"); };
    run.ui.message(ids::FailedCreateFolder, answer::Retry, "C:\\Apps\\Blocker");
    EXPECT_TRUE(app.CreateFolderPath("C:\\Apps\\Blocker\\Deep\\"));  // a closing backslash names the same folder
    EXPECT_TRUE(files.isFolder("C:\\Apps\\Blocker\\Deep"));
    EXPECT_EQ(logged(), (std::vector<std::string>{"1 C:\\Apps\\Blocker", "1 C:\\Apps\\Blocker\\Deep"}));

    // Existing folders, including a bare drive root, add nothing to the log, so the count stays at
    // the two levels above.
    EXPECT_TRUE(app.CreateFolderPath("C:\\Apps\\Blocker\\Deep"));  // there already: nothing asked or logged
    EXPECT_TRUE(app.CreateFolderPath("C:\\"));
    EXPECT_EQ(app.changeLog.entries.size(), 2u);

    // A folder that names no drive would be made wherever the program happens to run.
    run.ui.systemError("^PROGRAMFILESDIR^\\Tools", "path is invalid");
    // The unexpanded reference names no drive, so the path is refused with the system's
    // invalid-path error instead of being made relative to the current folder.
    EXPECT_FALSE(app.CreateFolderPath("^PROGRAMFILESDIR^\\Tools"));
    // A file in the way answered with Cancel makes the whole path fail.
    run.ui.message(ids::FailedCreateFolder, answer::Cancel, "C:\\Apps\\File");
    put("C:\\Apps\\File", "x");
    EXPECT_FALSE(app.CreateFolderPath("C:\\Apps\\File\\Below"));
}

TEST_F(Writers, OnlyNewKeyLevelsAreLogged) {
    // Only key levels that did not exist are logged: type 3 for the current user's keys and 5 for
    // those under Users, each with its path below the root.
    EXPECT_TRUE(app.CreateRegistryKeyPath(RegRoot::CurrentUser, "Software\\A\\B"));
    EXPECT_TRUE(app.CreateRegistryKeyPath(RegRoot::Users, ".DEFAULT\\Software\\X"));
    EXPECT_EQ(logged(), (std::vector<std::string>{"3 Software\\A", "3 Software\\A\\B", "5 .DEFAULT\\Software\\X"}));
    EXPECT_TRUE(*registry.keyExists(RegRoot::CurrentUser, "Software\\A\\B"));
}

// In test mode every creating call reports success or an empty result, yet the machine snapshot,
// the log and the program group folder stay as they were; AddLogEntry alone returns false.
TEST_F(Writers, TestModeCreatesAndLogsNothing) {
    app.testMode = true;
    app.programGroupName = "Tool";
    auto before = snapshot(run.machine);
    EXPECT_TRUE(app.CreateFolderPath("C:\\Apps\\New"));
    EXPECT_TRUE(app.CreateProgramGroup());
    EXPECT_TRUE(app.CreateRegistryKeyPath(RegRoot::LocalMachine, "Software\\New"));
    EXPECT_TRUE(app.CopyInstalledFile("C:\\nowhere", "C:\\Apps\\New\\x", 1));
    EXPECT_EQ(app.CreateShortcut("C:\\Apps", "C:\\Apps\\x", "X"), 0u);
    app.RaiseSharedCount("C:\\Apps\\x");
    EXPECT_FALSE(app.AddLogEntry(0, "C:\\x", ""));
    EXPECT_TRUE(app.LoadUninstallRecord());
    EXPECT_TRUE(app.WriteUninstallRecord());
    EXPECT_EQ(snapshot(run.machine), before);
    EXPECT_TRUE(app.changeLog.entries.empty());
    EXPECT_TRUE(app.programGroupFolder.empty());
}

TEST_F(Writers, ProgramGroupStaysInsidePrograms) {
    // Names that climb, start at a root, name a drive, or are empty are all refused, each with a
    // box answered Cancel, and nothing is logged.
    for (const char* name : {"..", "..\\..\\Windows", "Outer\\..\\..\\x", "\\Lead", "C:x", "/etc", ""}) {
        app.programGroupName = name;
        run.ui.message(ids::FailedCreateProgramGroup, answer::Cancel, name);
        EXPECT_FALSE(app.CreateProgramGroup()) << name;
    }
    EXPECT_TRUE(app.changeLog.entries.empty());

    const std::string programs = run.machine.programsFolder();
    // A fault on making the group folder makes the first attempt fail; the Retry answer leads to a
    // second attempt that creates it.
    ASSERT_TRUE(platform::injectFault(run.machine, platform::FaultKind::CreateFolder, programs + "\\Tool", 5, 1));
    app.programGroupName = "Tool";
    run.ui.message(ids::FailedCreateProgramGroup, answer::Retry, "Tool");
    EXPECT_TRUE(app.CreateProgramGroup());
    EXPECT_EQ(app.programGroupFolder, programs + "\\Tool");
    // With the log cleared, calling again finds the folder and reuses it without a new entry.
    app.changeLog.Clear();
    EXPECT_TRUE(app.CreateProgramGroup());  // there already: used as it is, not logged
    EXPECT_TRUE(app.changeLog.entries.empty());

    // A nested group needs its outer folder: asked for with Retry and Cancel until it is there.
    app.programGroupName = "Outer\\Inner";
    // The outer folder is missing, so the nested group fails on Cancel; once the outer folder
    // exists the same call creates Inner.
    run.ui.message(ids::FailedCreateProgramGroup, answer::Cancel, "Outer\\Inner");
    EXPECT_FALSE(app.CreateProgramGroup());
    ASSERT_TRUE(files.createFolder(programs + "\\Outer"));
    EXPECT_TRUE(app.CreateProgramGroup());
    EXPECT_EQ(app.programGroupFolder, programs + "\\Outer\\Inner");
    EXPECT_TRUE(files.isFolder(programs + "\\Outer\\Inner"));
}

TEST_F(Writers, ShortcutTextsCannotLeaveTheGroupAndNeedAGroup) {
    // Before a group folder exists the call returns nonzero and writes no link.
    EXPECT_NE(app.CreateShortcut("C:\\Apps", "C:\\Apps\\x.exe", "X"), 0u);  // no group: no link anywhere
    app.programGroupName = "Tool";
    ASSERT_TRUE(app.CreateProgramGroup());
    run.ui.systemError("..\\..\\Evil", "syntax is incorrect");
    // A link name that climbs is refused with a system error and no .lnk appears above the
    // Programs folder.
    EXPECT_NE(app.CreateShortcut("C:\\Apps", "C:\\Apps\\x.exe", "..\\..\\Evil"), 0u);
    EXPECT_FALSE(files.exists(run.machine.programsFolder() + "\\..\\..\\Evil.lnk"));
    EXPECT_EQ(app.CreateShortcut("C:\\Apps", "C:\\Apps\\x.exe", "X"), 0u);
    // X and x name the same link, so the second call succeeds without a second log entry.
    EXPECT_EQ(app.CreateShortcut("C:\\Apps", "C:\\Apps\\x.exe", "x"), 0u);  // logged once: names ignore case
    EXPECT_EQ(logged(), (std::vector<std::string>{"1 " + app.programGroupFolder, "0 " + app.programGroupFolder + "\\X.lnk"}));
}

TEST_F(Writers, PathsThatDoNotFitAreRefusedNotCut) {
    // The target is 3 + 250 + 9 = 262 characters; it must be refused whole, so neither the file, a
    // log entry nor a 253-character cut of the path may appear.
    const std::string longPath = "C:\\" + std::string(250, 'd') + "\\file.txt";
    put("C:\\Windows\\Temp\\new.tmp", "x");
    run.ui.systemError(longPath, "too long");
    EXPECT_FALSE(app.CopyInstalledFile("C:\\Windows\\Temp\\new.tmp", longPath, 1));
    EXPECT_TRUE(app.changeLog.entries.empty());
    EXPECT_FALSE(files.exists(longPath.substr(0, 253)));
}

TEST_F(Writers, RegistryEntriesStopAtABadRootAndSkipUndefinedData) {
    auto& entries = app.info().registryEntries;
    // Only component 1's entries are written; the two with types 4 and 20 and data of "0x2A" and
    // "01" are skipped, the text one is expanded, and root 9 stops the run so After is never
    // written.
    entries = {RegistryEntry{1, 2, "Software\\R", "Short", 4, "0x2A"},
               RegistryEntry{1, 2, "Software\\R", "Odd", 20, "01"},
               RegistryEntry{1, 2, "Software\\R", "Text", 1, "^PRODUCTNAME^ data"},
               RegistryEntry{2, 2, "Software\\Other", "A", 1, "a"},
               RegistryEntry{1, 9, "Software\\R", "Bad", 1, "x"},
               RegistryEntry{1, 2, "Software\\R", "After", 1, "x"}};
    EXPECT_TRUE(app.WriteRegistryEntries(1));
    auto values = registry.values(RegRoot::CurrentUser, "Software\\R");
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 1u);
    EXPECT_EQ((*values)[0].name, "Text");
    // A text value is stored with its closing NUL: "Tool data" plus one zero byte, 10 bytes.
    EXPECT_EQ(std::string((*values)[0].data.begin(), (*values)[0].data.end()), std::string("Tool data\0", 10));
    EXPECT_FALSE(*registry.keyExists(RegRoot::CurrentUser, "Software\\Other"));
}

// Keys are made and logged as Windows resolves their "." and ".." levels; one that a variable
// makes climb above its root is refused with a box naming it, before anything of it is made.
TEST_F(Writers, KeysAreResolvedBeforeAnythingIsMadeAndOneThatClimbsIsRefused) {
    // The first key resolves to Software\A\C before any level is made; the second expands to
    // Software\A\Tool and then climbs four levels, above its root.
    app.info().registryEntries = {RegistryEntry{1, 2, "Software\\A\\.\\B\\..\\C", "V", 1, "x"},
                                  RegistryEntry{1, 2, "Software\\A\\^PRODUCTNAME^\\..\\..\\..\\..\\Evil", "W", 1, "y"}};
    run.ui.message(ids::RegistryKeyRefused, answer::Ok, "HKEY_CURRENT_USER\\Software\\A\\Tool\\..\\..\\..\\..\\Evil");
    EXPECT_FALSE(app.WriteRegistryEntries(1));
    // Key levels are logged as type 3 and the value with its name; neither Evil nor the
    // intermediate Software\A\B is created.
    EXPECT_EQ(logged(), (std::vector<std::string>{"3 Software\\A", "3 Software\\A\\C", "3 Software\\A\\C | V"}));
    EXPECT_TRUE(registry.queryValue(RegRoot::CurrentUser, "Software\\A\\C", "V"));
    EXPECT_FALSE(*registry.keyExists(RegRoot::CurrentUser, "Evil"));
    EXPECT_FALSE(*registry.keyExists(RegRoot::CurrentUser, "Software\\A\\B"));
    EXPECT_TRUE(run.ui.done());
}

// A key that a string variable makes climb above its root, or come to the root itself (where no
// uninstall record could name a value), whether a registry entry's or the user information key,
// is refused before the installation asks to start: a box names it as it comes to and as the
// setup writes it, and nothing is changed. Test mode refuses it too.
TEST_F(Writers, AKeyThatVariablesBringToItsRootIsRefusedBeforeTheStartQuestion) {
    // Root 3 is the local machine, as the refused texts show; the user key sits below
    // HKEY_CURRENT_USER\Software.
    const struct {
        const char* name;
        std::string variable;  // the value of K
        std::string key;       // of the entry of a selected component ("" none)
        std::string userKey;   // below HKEY_CURRENT_USER\Software
        std::string refused;   // the key the box names
    } cases[] = {
        {"an entry's key that is its root", "Software\\..", "^K^", "Maker", "HKEY_LOCAL_MACHINE\\Software\\.."},
        {"an entry's key that ends at its root", "Software", "^K^\\..", "Maker", "HKEY_LOCAL_MACHINE\\Software\\.."},
        {"an entry's key that climbs", "..\\..", "Software\\^K^", "Maker", "HKEY_LOCAL_MACHINE\\Software\\..\\.."},
        {"a user key that is its root", "..", "", "^K^", "HKEY_CURRENT_USER\\Software\\.."},
        {"a user key that climbs", "..\\..\\Evil", "", "^K^", "HKEY_CURRENT_USER\\Software\\..\\..\\Evil"},
    };
    // Each case is run once normally and once in test mode, which must refuse it just the same.
    for (const bool test : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (test ? ", in test mode" : ""));
            app.testMode = test;
            app.info().stringVariables = {StringVariable{"K", c.variable}};
            app.info().components = {ComponentRecord{}};
            app.info().components[0].id = 1;
            app.componentSelection = {{1, "C:\\Tool"}};
            // A harmless entry for the selected component sits beside the case's key, so refusing
            // must stop the whole start, not just the bad entry.
            app.info().registryEntries = {RegistryEntry{1, 3, "Software\\Maker", "Sound", 1, "x"}};
            if (!c.key.empty()) app.info().registryEntries.push_back(RegistryEntry{1, 3, c.key, "V", 1, "x"});
            app.info().user.key = c.userKey;
            ASSERT_TRUE(app.BuildVariableTable());
            app.InitDefaults();
            // The selection is set again after InitDefaults so the component is selected when the
            // installation starts.
            app.componentSelection = {{1, "C:\\Tool"}};
            const auto before = snapshot(run.machine);
            run.ui.message(ids::RegistryKeyRefused, answer::Ok, c.refused);
            // A refused key makes StartInstallation return 2 after the scripted box, with the
            // machine unchanged.
            EXPECT_EQ(app.StartInstallation(), 2);
            EXPECT_TRUE(run.ui.done());
            const std::string told = run.ui.transcript.back();
            EXPECT_NE(told.find("the setup names it \"" + (c.key.empty() ? "Software\\" + c.userKey : c.key) + "\""),
                      std::string::npos)
                << told;
            EXPECT_EQ(snapshot(run.machine), before);
        }
    }
}

TEST_F(Writers, ValuesThatExistedAreNotLoggedAndSharedCountsGrow) {
    ASSERT_TRUE(registry.createKey(RegRoot::CurrentUser, "Software\\R"));
    ASSERT_TRUE(registry.setString(RegRoot::CurrentUser, "Software\\R", "Old", "before"));
    // Old existed before and New is created, while "new" names the same value as New, so only New
    // is logged.
    app.info().registryEntries = {RegistryEntry{1, 2, "Software\\R", "Old", 1, "new"},
                                  RegistryEntry{1, 2, "Software\\R", "New", 1, "one"},
                                  RegistryEntry{1, 2, "Software\\R", "new", 1, "two"}};
    app.WriteRegistryEntries(1);
    EXPECT_EQ(logged(), (std::vector<std::string>{"3 Software\\R | New"}));

    // The shared count survives a missing SharedDLLs key.
    ASSERT_TRUE(registry.deleteKey(RegRoot::LocalMachine, SharedDllsKey));
    app.RaiseSharedCount("C:\\Apps\\shared.dll");
    app.RaiseSharedCount("C:\\Apps\\shared.dll");
    auto count = registry.queryValue(RegRoot::LocalMachine, SharedDllsKey, "C:\\Apps\\shared.dll");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->data, (std::vector<uint8_t>{2, 0, 0, 0}));
}

TEST_F(Writers, AComponentsRegistryIsWrittenWholeOrNotAndTheRollbackLowersOnlyRaisedCounts) {
    // Another product uses the shared file already.
    ASSERT_TRUE(registry.setDword(RegRoot::LocalMachine, SharedDllsKey, "C:\\Apps\\shared.dll", 1));
    app.info().registryEntries = {RegistryEntry{1, 2, "Software\\R", "New", 1, "one"},
                                  RegistryEntry{1, 1, ".r", "", 1, "R.File"}};
    const std::vector<std::string> shared{"C:\\Apps\\shared.dll", "C:\\Apps\\new.dll"};
    // Reads the low byte of a file's shared count, or nullopt when the file has no count.
    auto count = [&](const char* path) -> std::optional<uint8_t> {
        auto v = registry.queryValue(RegRoot::LocalMachine, SharedDllsKey, path);
        if (!v) return std::nullopt;
        return v->data.at(0);
    };

    // The hive of the counts cannot be written (once the run's registration has been): nothing of
    // the component is counted, and the rollback leaves the other product's count alone.
    ASSERT_TRUE(platform::injectFault(run.machine, platform::FaultKind::RegistryWrite, "HKEY_LOCAL_MACHINE",
                                      platform::err::DiskFull, 1, 1));
    run.ui.systemError("An error has occurred.", "not enough space");
    EXPECT_FALSE(app.WriteComponentRegistry(1, shared));
    EXPECT_EQ(count("C:\\Apps\\shared.dll"), 1);
    EXPECT_EQ(count("C:\\Apps\\new.dll"), std::nullopt);
    // Rollback lowers only counts this run raised, so the 1 survives, and the current user's value
    // is gone too.
    app.RollBackInstallation();
    EXPECT_EQ(count("C:\\Apps\\shared.dll"), 1);
    EXPECT_FALSE(registry.queryValue(RegRoot::CurrentUser, "Software\\R", "New"));

    // Written whole, and rolled back whole.
    EXPECT_TRUE(app.WriteComponentRegistry(1, shared));
    EXPECT_EQ(count("C:\\Apps\\shared.dll"), 2);
    EXPECT_EQ(count("C:\\Apps\\new.dll"), 1);
    EXPECT_TRUE(registry.queryValue(RegRoot::CurrentUser, "Software\\R", "New"));
    EXPECT_TRUE(registry.queryValue(RegRoot::ClassesRoot, ".r", ""));
    // This rollback returns shared.dll to 1, removes new.dll's count, and removes both keys.
    app.RollBackInstallation();
    EXPECT_EQ(count("C:\\Apps\\shared.dll"), 1);
    EXPECT_EQ(count("C:\\Apps\\new.dll"), std::nullopt);
    EXPECT_FALSE(*registry.keyExists(RegRoot::CurrentUser, "Software\\R"));
    EXPECT_FALSE(*registry.keyExists(RegRoot::ClassesRoot, ".r"));
    EXPECT_TRUE(run.ui.done());
}

TEST_F(Writers, RecordNameComesFromTheProductAndMustStayInTheWindowsFolder) {
    app.info().header.productName = "My Tool";
    app.info().header.version = "2.0.1";
    ASSERT_TRUE(app.BuildVariableTable());
    ASSERT_TRUE(app.LoadUninstallRecord());
    // The record's name is Uninst followed by the display name without spaces or dots: "My Tool
    // 2.0.1" gives MyTool201.
    EXPECT_EQ(app.uninstallRecordPath, "C:\\Windows\\UninstMyTool201.RUX");
    EXPECT_EQ(app.DisplayName(), "My Tool 2.0.1");

    // A product name that climbs, names a drive, or holds a slash would move the record out of the
    // Windows folder, so loading fails with a system error.
    for (const char* name : {"a\\..\\..\\b", "C:x", "a/b"}) {
        app.info().header.productName = name;
        ASSERT_TRUE(app.BuildVariableTable());
        run.ui.systemError(std::string(name) + " 2.0.1", "syntax is incorrect");
        EXPECT_FALSE(app.LoadUninstallRecord()) << name;
    }
}

TEST_F(Writers, EarlierRecordIsTakenAsItStandsRepeatsIncluded) {
    ASSERT_TRUE(app.LoadUninstallRecord());
    // The earlier record lists C:\Apps\a twice; loading keeps both entries in their order.
    const std::vector<UninstallEntry> earlier{{0, "C:\\Apps\\a", ""}, {1, "C:\\Apps", ""}, {0, "C:\\Apps\\a", ""}};
    auto bytes = EncodeUninstallRecord(app.DisplayName(), earlier);
    testing_support::writeFile(*run.machine.hostPath(app.uninstallRecordPath),
                               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    app.changeLog.Clear();
    ASSERT_TRUE(app.LoadUninstallRecord());
    EXPECT_EQ(app.changeLog.entries, earlier);
    app.AddLogEntry(0, "C:\\Apps\\b", "");
    // The written record holds the three earlier entries followed by the new one.
    ASSERT_TRUE(app.WriteUninstallRecord());
    auto record = DecodeUninstallRecord(testing_support::readBytes(*run.machine.hostPath(app.uninstallRecordPath)));
    ASSERT_TRUE(record);
    ASSERT_EQ(record->entries.size(), 4u);
    EXPECT_EQ(record->entries.back().name, "C:\\Apps\\b");
}

TEST_F(Writers, UninstallKeyOnlyAfterTheRecordWasWritten) {
    ASSERT_TRUE(app.LoadUninstallRecord());
    app.AddLogEntry(0, "C:\\Apps\\x", "");
    // A fault on opening the record file makes writing it fail, and the uninstall key must not be
    // registered without it.
    ASSERT_TRUE(platform::injectFault(run.machine, platform::FaultKind::OpenFile, app.uninstallRecordPath));
    run.ui.systemError(app.uninstallRecordPath, "Access is denied");
    EXPECT_FALSE(app.WriteUninstallRecord());
    EXPECT_FALSE(*registry.keyExists(RegRoot::LocalMachine, std::string(UninstallKeyPrefix) + "Tool 1.0"));
    EXPECT_FALSE(files.exists(app.uninstallRecordPath));

    // With faults cleared the record is written and only then is the "Tool 1.0" key registered.
    ASSERT_TRUE(platform::clearFaults(run.machine));
    EXPECT_TRUE(app.WriteUninstallRecord());
    EXPECT_TRUE(*registry.keyExists(RegRoot::LocalMachine, std::string(UninstallKeyPrefix) + "Tool 1.0"));
}

TEST_F(Writers, UserNameIsStoredEvenEmptyCompanyOnlyWhenGiven) {
    // No program group and no selected components, so starting the installation after a Yes writes
    // only the user information.
    app.setupInfo->wizard.programGroup = 0;
    app.componentSelection.clear();
    app.userKey = "Software\\Maker";
    app.userName = "";
    app.company = "";
    run.ui.message(ids::ReadyToInstall, answer::Yes);
    EXPECT_EQ(app.StartInstallation(), 0);
    auto user = registry.queryValue(RegRoot::CurrentUser, "Software\\Maker", "User");
    ASSERT_TRUE(user);
    // An empty user name is still stored as a one-byte string holding only its NUL, while an empty
    // company writes no value.
    EXPECT_EQ(user->data, (std::vector<uint8_t>{0}));
    EXPECT_FALSE(registry.queryValue(RegRoot::CurrentUser, "Software\\Maker", "Company"));
}

TEST(UninstallRecordBytes, DecodingRefusesDamagedRecords) {
    const std::vector<UninstallEntry> entries{{0, "C:\\a", ""}, {3, "Software\\X", "V"}};
    const auto good = EncodeUninstallRecord("Tool 1.0", entries);
    // 4 bytes of name length, "Tool 1.0" with its NUL in 9, a 4-byte count, then 521 bytes per
    // entry; the damage offsets put the count at 13, the first entry's type at 17 and its name
    // from 18.
    ASSERT_EQ(good.size(), 4 + 9 + 4 + 2 * 521u);
    auto decoded = DecodeUninstallRecord(good);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->displayName, "Tool 1.0");
    EXPECT_EQ(decoded->entries, entries);

    // Applies the change to a copy of the good bytes and reports whether the decoder still accepts
    // them.
    auto damage = [&](auto change) {
        auto b = good;
        change(b);
        return DecodeUninstallRecord(b).has_value();
    };
    // One byte too few or too many is refused, so the length must match the count exactly.
    EXPECT_FALSE(damage([](auto& b) { b.pop_back(); }));
    EXPECT_FALSE(damage([](auto& b) { b.push_back(0); }));
    EXPECT_FALSE(damage([](auto& b) { b[0] = 200; }));                          // name length past the end
    EXPECT_FALSE(damage([](auto& b) { b[4 + 8] = 'x'; }));                      // name without its NUL
    EXPECT_FALSE(damage([](auto& b) { b[13] = 0xFF; }));                        // huge count
    EXPECT_FALSE(damage([](auto& b) { b[17] = 6; }));                           // unknown type
    EXPECT_FALSE(damage([](auto& b) { std::fill(b.begin() + 18, b.begin() + 278, 'n'); }));  // name unterminated
    EXPECT_FALSE(DecodeUninstallRecord(std::vector<uint8_t>{}).has_value());
}
