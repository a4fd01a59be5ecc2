// Whole installations into the machine folder: files, times, registry values of every type,
// links, shared counts, the Uninstall key and the uninstall record; a second install; test mode;
// cancelled and failed runs rolled back.
#include "InstallerTestSupport.h"
#include "installer/logic/CInstallEngine.h"
#include "platform/Faults.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/ShellLink.h"

#include <algorithm>
#include <cstring>

using namespace setup;
using namespace setup_test;
using platform::RegRoot;

namespace {

// Where the product below installs and where its program group folder lies, as the expectations in
// this file assume.
const std::string kDest = "C:\\Program Files\\Tool";
const std::string kGroup = "C:\\Windows\\Start Menu\\Programs\\Tool";

std::string bigText() {
    std::string s;
    for (int i = 0; s.size() < 200000; ++i) s += "line " + std::to_string(i * 7919 % 1000) + "\n";
    return s;
}

FxProduct product() {
    FxProduct p;
    // The Docs folder is built from ^PATH_Main^, so manual.txt lands in kDest\Docs.
    p.components = {FxComponent{1, "Main", "^SETUPPATH^"}, FxComponent{2, "Docs", "^PATH_Main^\\Docs\\"}};
    // The extra fields give app.exe a link named after the product and a shared count, and make
    // sub\readme.txt the readme path, as the first test checks.
    p.files = {FxFile{1, "app.exe", "program bytes", 0, 1, "^PRODUCTNAME^", 1},
               FxFile{1, "empty.dat", ""},
               FxFile{1, "sub\\readme.txt", "read me", 1},
               FxFile{2, "manual.txt", bigText()}};
    const std::string key = "Software\\Maker\\^PRODUCTNAME^";
    // Root numbers, as the first test reads them back: 3 is LocalMachine, 4 Users, 1 ClassesRoot,
    // 2 CurrentUser. By type: "0x0000002A" as type 4 gives 2A 00 00 00 and as type 5 00 00 00 2A,
    // hex pairs give binary bytes, type 2 keeps %WINDIR% unexpanded, and "Short" is never written
    // at all.
    p.registry = {FxRegistry{1, 3, key, "Path", 1, "^PATH_Main^"},
                  FxRegistry{1, 3, key, "Count", 4, "0x0000002A"},
                  FxRegistry{1, 3, key, "Big", 5, "0x0000002A"},
                  FxRegistry{1, 3, key, "Bin", 3, "0a,1B,ff"},
                  FxRegistry{1, 3, key, "Empty", 3, ""},
                  FxRegistry{1, 3, key, "Multi", 7, "61,00,62,00,00"},
                  FxRegistry{1, 3, key, "Raw", 255, std::string("a\0b", 3)},
                  FxRegistry{1, 3, key, "", 2, "%WINDIR%\\^PRODUCTNAME^"},
                  FxRegistry{1, 3, key, "None", 0, "01"},
                  FxRegistry{1, 3, key, "Short", 4, "0x2A"},
                  FxRegistry{1, 4, ".DEFAULT\\Software\\Maker", "V", 1, "x"},
                  FxRegistry{1, 1, ".tool", "", 1, "ToolFile"},
                  FxRegistry{2, 2, "Software\\Maker\\Docs", "Shown", 4, "0x00000001"}};
    return p;
}

std::vector<uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

// The record as it must be, built here with the layout's numbers.
std::vector<uint8_t> expectedRecord(const std::string& name, const std::vector<UninstallEntry>& entries) {
    // Layout: a 32-bit little-endian length counting the NUL ("Tool 1.0" gives 9), the name and
    // its NUL, a 32-bit entry count, then 521 bytes per entry: the type at 0, the name from 1 and
    // the value from 261, padded with zeros.
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    u32(uint32_t(name.size() + 1));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    u32(uint32_t(entries.size()));
    for (const auto& e : entries) {
        std::vector<uint8_t> entry(521, 0);
        entry[0] = e.type;
        std::memcpy(&entry[1], e.name.data(), e.name.size());
        std::memcpy(&entry[261], e.value.data(), e.value.size());
        out.insert(out.end(), entry.begin(), entry.end());
    }
    return out;
}

// The record of a clean install, in the order the run logs it: folders before their files, the
// link after app.exe, then the registry keys before their values. Short is absent since it is
// never written, and User and Company come from the run, not from the product's registry list.
const std::vector<UninstallEntry> kEntries{
    {1, kGroup, ""},
    {1, kDest, ""},
    {0, kDest + "\\app.exe", ""},
    {0, kGroup + "\\Tool.lnk", ""},
    {0, kDest + "\\empty.dat", ""},
    {1, kDest + "\\sub", ""},
    {0, kDest + "\\sub\\readme.txt", ""},
    {4, "Software\\Maker", ""},
    {4, "Software\\Maker\\Tool", ""},
    {4, "Software\\Maker\\Tool", "Path"},
    {4, "Software\\Maker\\Tool", "Count"},
    {4, "Software\\Maker\\Tool", "Big"},
    {4, "Software\\Maker\\Tool", "Bin"},
    {4, "Software\\Maker\\Tool", "Empty"},
    {4, "Software\\Maker\\Tool", "Multi"},
    {4, "Software\\Maker\\Tool", "Raw"},
    {4, "Software\\Maker\\Tool", "None"},
    {5, ".DEFAULT\\Software\\Maker", ""},
    {5, ".DEFAULT\\Software\\Maker", "V"},
    {2, ".tool", ""},
    {1, kDest + "\\Docs", ""},
    {0, kDest + "\\Docs\\manual.txt", ""},
    {3, "Software\\Maker", ""},
    {3, "Software\\Maker\\Docs", ""},
    {3, "Software\\Maker\\Docs", "Shown"},
    {3, "Software\\Maker\\Tool", ""},
    {3, "Software\\Maker\\Tool", "User"},
    {3, "Software\\Maker\\Tool", "Company"},
};

struct Engine : ::testing::Test {
    SetupRun run;
    FxProduct fx = product();
    platform::Files files{run.machine};
    platform::Registry registry{run.machine};

    std::string content(const std::string& path) {
        auto host = run.machine.hostPath(path);
        return host ? testing_support::readFile(*host) : "<none>";
    }
    std::optional<platform::RegValue> value(RegRoot root, std::string_view key, std::string_view name) {
        auto v = registry.queryValue(root, key, name);
        if (!v) return std::nullopt;
        return *v;
    }
    uint32_t sharedCount(const std::string& path) {
        // The SharedDlls value named by the full path; a missing value or one not 4 bytes long
        // counts as 0.
        auto v = value(RegRoot::LocalMachine, SharedDllsKey, path);
        if (!v || v->data.size() != 4) return 0;
        uint32_t n;
        std::memcpy(&n, v->data.data(), 4);
        return n;
    }
    std::vector<uint8_t> record() {
        return testing_support::readBytes(*run.machine.hostPath("C:\\Windows\\UninstTool10.RUX"));
    }
};

}  // namespace

TEST_F(Engine, InstallsFilesRegistryLinksCountsAndTheRecord) {
    run.prepare(fx);
    ASSERT_EQ(run.install(), 0);

    for (const auto& f : fx.files) {
        std::string path = kDest + (f.component == 2 ? "\\Docs\\" : "\\") + f.name;
        EXPECT_EQ(content(path), f.content) << path;
        auto times = files.times(path);
        ASSERT_TRUE(times) << path;
        // Every installed file takes the product's time, kFileTime, as its last write time.
        EXPECT_EQ(times->lastWrite.ticks, kFileTime) << path;
    }
    EXPECT_EQ(run.app->readmePath, kDest + "\\sub\\readme.txt");

    const std::string key = "Software\\Maker\\Tool";
    auto expectValue = [&](RegRoot root, const std::string& k, const std::string& name, uint32_t type,
                           std::vector<uint8_t> data) {
        auto v = value(root, k, name);
        ASSERT_TRUE(v) << k << " " << name;
        EXPECT_EQ(v->type, type) << name;
        EXPECT_EQ(v->data, data) << name;
    };
    // String values are stored with their NUL: "x" gives 'x', 0.
    auto sz = [](std::string s) { return std::vector<uint8_t>(s.c_str(), s.c_str() + s.size() + 1); };
    expectValue(RegRoot::LocalMachine, key, "Path", 1, sz(kDest));
    expectValue(RegRoot::LocalMachine, key, "Count", 4, {0x2A, 0, 0, 0});
    expectValue(RegRoot::LocalMachine, key, "Big", 5, {0, 0, 0, 0x2A});
    expectValue(RegRoot::LocalMachine, key, "Bin", 3, {0x0A, 0x1B, 0xFF});
    expectValue(RegRoot::LocalMachine, key, "Empty", 3, {});
    expectValue(RegRoot::LocalMachine, key, "Multi", 7, {'a', 0, 'b', 0, 0});
    expectValue(RegRoot::LocalMachine, key, "Raw", 255, {'a', 0, 'b'});
    expectValue(RegRoot::LocalMachine, key, "", 2, sz("%WINDIR%\\Tool"));
    expectValue(RegRoot::LocalMachine, key, "None", 0, {1});
    EXPECT_FALSE(value(RegRoot::LocalMachine, key, "Short"));
    expectValue(RegRoot::Users, ".DEFAULT\\Software\\Maker", "V", 1, sz("x"));
    expectValue(RegRoot::ClassesRoot, ".tool", "", 1, sz("ToolFile"));
    expectValue(RegRoot::CurrentUser, "Software\\Maker\\Docs", "Shown", 4, {1, 0, 0, 0});
    // User and Company are written by the run itself under the product's key in CurrentUser.
    expectValue(RegRoot::CurrentUser, key, "User", 1, sz("Ann"));
    expectValue(RegRoot::CurrentUser, key, "Company", 1, sz("Maker Ltd"));

    auto link = platform::readShellLink(run.machine, kGroup + "\\Tool.lnk");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->target, kDest + "\\app.exe");
    EXPECT_EQ(link->description, "Tool");
    EXPECT_EQ(link->workingFolder, kDest);
    EXPECT_EQ(run.app->programGroupFolder, kGroup);

    EXPECT_EQ(sharedCount(kDest + "\\app.exe"), 1u);

    // The Uninstall key is named by product name and version, and its UninstallString names the
    // record written to the Windows folder.
    const std::string uninstallKey = std::string(UninstallKeyPrefix) + "Tool 1.0";
    expectValue(RegRoot::LocalMachine, uninstallKey, "DisplayName", 1, sz("Tool 1.0"));
    expectValue(RegRoot::LocalMachine, uninstallKey, "UninstallString", 1,
                sz("C:\\Windows\\RUXUninst C:\\Windows\\UninstTool10.RUX"));
    EXPECT_EQ(record(), expectedRecord("Tool 1.0", kEntries));

    // The progress reached the whole of the stored bytes, the temporary files are gone.
    EXPECT_EQ(run.ui.lastDone, run.ui.lastTotal);
    EXPECT_GT(run.ui.lastTotal, 0u);
    EXPECT_TRUE(files.entries("C:\\Windows\\Temp")->empty());
    EXPECT_EQ(run.ui.progressFiles.size(), 4u);
}

// The same product installed again over its own record (a repair): its shared file is counted
// once for that record, and no entry is repeated.
TEST_F(Engine, SecondInstallCountsNothingAgainAndRepeatsNoEntry) {
    // A second run on the same machine, with a fresh app and UI over the first run's record.
    run.prepare(fx);
    ASSERT_EQ(run.install(), 0);
    auto first = record();

    SetupRun again;
    FxProduct fx2 = product();
    again.prepare(fx2);
    ASSERT_EQ(again.install(), 0);
    // Still 1: the record already holds app.exe, so the count is not raised again, and the record
    // comes out byte for byte the same.
    EXPECT_EQ(sharedCount(kDest + "\\app.exe"), 1u);
    EXPECT_EQ(record(), first);
}

TEST_F(Engine, EarlierRecordEntriesComeFirstAndADamagedRecordIsKeptAside) {
    // The earlier record shares only the kDest folder entry with this run, so the merged record is
    // the earlier entries followed by kEntries without that duplicate.
    const std::vector<UninstallEntry> earlier{{0, "C:\\Old\\file.txt", ""}, {1, kDest, ""}};
    writeBytes(*run.machine.hostPath("C:\\Windows\\UninstTool10.RUX"), expectedRecord("Tool 1.0", earlier));
    run.prepare(fx);
    ASSERT_EQ(run.install(), 0);
    std::vector<UninstallEntry> merged = earlier;
    for (const auto& e : kEntries)
        if (!(e == earlier[1])) merged.push_back(e);
    EXPECT_EQ(record(), expectedRecord("Tool 1.0", merged));

    // A record whose sizes do not add up is not taken in, and not lost either.
    auto damaged = expectedRecord("Tool 1.0", earlier);
    // One byte short, so the entry sizes no longer add up to the file's length.
    damaged.pop_back();
    writeBytes(*run.machine.hostPath("C:\\Windows\\UninstTool10.RUX"), damaged);
    SetupRun again;
    FxProduct fx2 = product();
    again.prepare(fx2);
    ASSERT_EQ(again.install(), 0);
    // The damaged record is moved aside unchanged to the .damaged name.
    EXPECT_EQ(testing_support::readBytes(*run.machine.hostPath("C:\\Windows\\UninstTool10.RUX.damaged")), damaged);
    // Everything existed already but the link, which is logged every time; the shared file, which
    // the record set aside had counted, is counted again and entered, so that its uninstall
    // takes that use away.
    EXPECT_EQ(record(), expectedRecord("Tool 1.0", {{0, kGroup + "\\Tool.lnk", ""}, {0, kDest + "\\app.exe", ""}}));
    // 2: once from the first run's record set aside, once from this run.
    EXPECT_EQ(sharedCount(kDest + "\\app.exe"), 2u);
}

namespace {
// A global counter, since the engine takes a plain function pointer with no captured state.
int gDecompressed = 0;
int countingDecompress(const char* stored, const char* output) {
    ++gDecompressed;
    return ruxdecompress(stored, output);
}
}  // namespace

TEST_F(Engine, TestModeChangesNothingButDecompressesEveryChosenFile) {
    // The third argument turns on test mode; each of the four files is still decompressed, yet the
    // machine, the change log and the program group stay untouched.
    run.prepare(fx, 0, {"Test"});
    run.app->decompress = &countingDecompress;
    auto before = snapshot(run.machine);
    ASSERT_EQ(run.install(), 0);
    EXPECT_EQ(gDecompressed, 4);
    EXPECT_EQ(snapshot(run.machine), before);
    EXPECT_EQ(run.app->readmePath, kDest + "\\sub\\readme.txt");
    EXPECT_TRUE(run.app->changeLog.entries.empty());
    EXPECT_TRUE(run.app->programGroupFolder.empty());
}

TEST_F(Engine, NoAtTheStartQuestionChangesNothing) {
    run.prepare(fx);
    auto before = snapshot(run.machine);
    // The answer 7 to the opening question 16395 makes StartInstallation return 1 before anything
    // is made.
    run.ui.message(16395, 7);
    EXPECT_EQ(run.app->StartInstallation(), 1);
    EXPECT_EQ(snapshot(run.machine), before);
}

TEST_F(Engine, NothingSelectedCompletesAtOnce) {
    run.prepare(fx);
    // All components deselected: no stored bytes to count, no files, not even the destination
    // folder.
    for (auto& s : run.app->componentSelection) s.selected = 0;
    ASSERT_EQ(run.install(), 0);
    EXPECT_EQ(run.ui.lastTotal, 0u);
    EXPECT_TRUE(run.ui.progressFiles.empty());
    EXPECT_FALSE(files.exists(kDest));
}

TEST_F(Engine, ReplaceTestKeepsNewerOrEqualFilesYetMakesTheirLinkAndCount) {
    run.prepare(fx);
    ASSERT_TRUE(files.createFolder(kDest));
    const std::string app = kDest + "\\app.exe";
    writeBytes(*run.machine.hostPath(app), bytesOf("user's copy"));
    // The same time as the product's file, so the replace test keeps the user's copy; the link and
    // the shared count are still made.
    platform::FileTime same{kFileTime};
    ASSERT_TRUE(files.setTimes(app, {same, same, same}));
    ASSERT_EQ(run.install(), 0);
    EXPECT_EQ(content(app), "user's copy");
    EXPECT_EQ(sharedCount(app), 1u);
    EXPECT_TRUE(files.exists(kGroup + "\\Tool.lnk"));
    // The existing folder and file are not the product's: no entry names them.
    for (const auto& e : run.app->changeLog.entries) {
        EXPECT_NE(e.name, kDest);
        EXPECT_NE(e.name, app);
    }
}

TEST_F(Engine, LockedDestinationIsNotLoggedAsNew) {
    run.prepare(fx);
    ASSERT_TRUE(files.createFolder(kDest));
    const std::string app = kDest + "\\app.exe";
    writeBytes(*run.machine.hostPath(app), bytesOf("old"));
    // One tick older than the product's file, so the replace test would replace it; the lock makes
    // that copy fail.
    platform::FileTime old{kFileTime - 1};
    ASSERT_TRUE(files.setTimes(app, {old, old, old}));
    auto lock = platform::FileLock::acquire(*run.machine.hostPath(app));
    ASSERT_TRUE(lock);
    // Present but in use counts as missing for the replace test; the copy then fails.
    EXPECT_TRUE(run.app->ShouldReplaceFile("C:\\nowhere", app, 0));
    bool logged = true;
    // Checked at the copy error box, before rollback, so the log is seen as it stood when the copy
    // failed.
    run.ui.onEvent = [&](const std::string&) {
        logged = false;
        for (const auto& e : run.app->changeLog.entries) logged = logged || e.name == app;
    };
    run.ui.copyError();
    EXPECT_EQ(run.install(), 2);
    EXPECT_FALSE(logged);
    EXPECT_EQ(content(app), "old");
}

// ---- Runs that end before completion leave the machine as it was ----

namespace {

// How each Rollback case ends its run: a cancel at some pass, or a failure in decompression,
// folder creation, the copy or the program group.
enum class Stop { CancelFirstPass, CancelSecondComponent, CancelLastPass, Decompress, Folder, Copy, Group };

struct Rollback : ::testing::TestWithParam<Stop> {};

}  // namespace

TEST_P(Rollback, LeavesTheMachineAsBefore) {
    SetupRun run;
    FxProduct fx = product();
    platform::Files files(run.machine);
    // A user's file in a folder the product also uses: neither may go.
    ASSERT_TRUE(files.createFolder("C:\\Program Files\\Tool"));
    // user.txt sits in kDest before the run; the snapshot taken after prepare must come back
    // whole, so neither it nor its folder may be removed by rollback.
    writeBytes(*run.machine.hostPath("C:\\Program Files\\Tool\\user.txt"), bytesOf("mine"));
    int expected = 1;
    switch (GetParam()) {
        case Stop::CancelFirstPass: run.ui.cancelAtPass(0); break;
        case Stop::CancelSecondComponent: run.ui.cancelAtPass(4); break;
        case Stop::CancelLastPass: run.ui.cancelAtPass(7); break;
        case Stop::Decompress:
            // Bytes that are no zstd frame give message 16396 naming manual.txt; the answer 1 ends
            // the run with 2.
            fx.files[3].stored = "not a frame";
            run.ui.message(16396, 1, kDest + "\\Docs\\manual.txt");
            expected = 2;
            break;
        case Stop::Folder:
            ASSERT_TRUE(platform::injectFault(run.machine, platform::FaultKind::CreateFolder, kDest + "\\Docs"));
            // The folder fault shows 16390 twice: the answer 4 tries again, the answer 2 gives up.
            run.ui.message(16390, 4, kDest + "\\Docs").message(16390, 2, kDest + "\\Docs");
            expected = 2;
            break;
        case Stop::Copy:
            ASSERT_TRUE(files.createFolder(kDest + "\\Docs"));
            // A folder where manual.txt goes, older than the product's file, so the replace test
            // picks it and the copy over a folder fails with a copy error box.
            ASSERT_TRUE(files.createFolder(kDest + "\\Docs\\manual.txt"));
            {
                platform::FileTime old{kFileTime - 10000000};  // older than the file
                ASSERT_TRUE(files.setTimes(kDest + "\\Docs\\manual.txt", {old, old, old}));
            }
            run.ui.copyError();
            expected = 2;
            break;
        case Stop::Group:
            // The group folder cannot be made, shown as 16391 with the group name; the answer 2
            // ends the run.
            ASSERT_TRUE(platform::injectFault(run.machine, platform::FaultKind::CreateFolder, kGroup));
            run.ui.message(16391, 2, "Tool");
            expected = 2;
            break;
    }
    run.prepare(fx);
    auto before = snapshot(run.machine);
    EXPECT_EQ(run.install(), expected);
    EXPECT_EQ(snapshot(run.machine), before);
    // The change log is emptied as its entries are rolled back.
    EXPECT_TRUE(run.app->changeLog.entries.empty());
}

INSTANTIATE_TEST_SUITE_P(Engine, Rollback,
                         ::testing::Values(Stop::CancelFirstPass, Stop::CancelSecondComponent, Stop::CancelLastPass,
                                           Stop::Decompress, Stop::Folder, Stop::Copy, Stop::Group));

// Names that Windows holds but that are easily mistaken: blanks, ANSI letters, characters that
// mean something elsewhere, and a name of 250 characters. The record keeps each name byte for
// byte, and a run cancelled after them leaves the machine as it was.
TEST(UnusualNames, AreRecordedExactlyAndRolledBackWhole) {
    // kept short so the folder plus a 250-character name fits in a full path.
    const std::string dest = "C:\\Odd";  // short enough for a name of 250 characters
    const std::string longName = std::string(246, 'l') + ".txt";
    // A key name with an ANSI letter, brackets, an equals sign and quotes, all of which the record
    // must keep byte for byte.
    const std::string key = "Software\\Caf\xE9 [x] = \"y\"";
    FxProduct fx;
    fx.destination = dest;
    fx.programGroup = "Gr\xFC\xDF" "e & Co";
    fx.components = {FxComponent{1, "Main", "^SETUPPATH^"}, FxComponent{2, "Late", "^SETUPPATH^\\late"}};
    fx.files = {FxFile{1, "  two  blanks .txt", "a"},
                FxFile{1, "caf\xE9 na\xEFve \xFC.txt", "b", 0, 1, "D\xE9marrer ; #1"},
                FxFile{1, longName, "c"},
                FxFile{1, "sp ace\\[x] 100%.d,e;f=g", "d"},
                FxFile{1, "a.b..c", "e"},
                FxFile{2, "late.txt", "f"}};
    fx.registry = {FxRegistry{1, 3, key, "v \"q\" = [r] \\ \xE9", 1, "\xE9t\xE9 \"quoted\" \\"}};
    const std::vector<UninstallEntry> named = {
        {0, dest + "\\  two  blanks .txt", ""},
        {0, dest + "\\caf\xE9 na\xEFve \xFC.txt", ""},
        {0, "C:\\Windows\\Start Menu\\Programs\\Gr\xFC\xDF" "e & Co\\D\xE9marrer ; #1.lnk", ""},
        {0, dest + "\\" + longName, ""},
        {1, dest + "\\sp ace", ""},
        {0, dest + "\\sp ace\\[x] 100%.d,e;f=g", ""},
        {0, dest + "\\a.b..c", ""},
        {4, key, ""},
        {4, key, "v \"q\" = [r] \\ \xE9"}};

    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "completed");
        SetupRun run;
        // The second component's first pass: every file of the first one is in place.
        if (cancel) run.ui.cancelAtPass(int(fx.files.size()));
        run.prepare(fx);
        const auto before = snapshot(run.machine);
        ASSERT_EQ(run.install(), cancel ? 1 : 0);
        if (cancel) {
            EXPECT_EQ(snapshot(run.machine), before);
            continue;
        }
        platform::Files files(run.machine);
        EXPECT_TRUE(files.exists(dest + "\\" + longName));
        // The record is decoded and each expected entry looked for, so their order and any other
        // entries do not matter here.
        auto record = DecodeUninstallRecord(testing_support::readBytes(*run.machine.hostPath("C:\\Windows\\UninstTool10.RUX")));
        ASSERT_TRUE(record);
        for (const auto& entry : named)
            EXPECT_NE(std::find(record->entries.begin(), record->entries.end(), entry), record->entries.end())
                << entry.name << " " << entry.value;
    }
}

// A variable whose value Windows cannot hold as a name, in a folder or the program group: the run
// stops with a message naming the expanded text before that place is made, and what the run made
// before goes again. In a shortcut text the link alone is left out, with the same message.
TEST(ExpandedNames, ThatWindowsCannotHoldStopTheRunAndLeaveTheMachineAsBefore) {
    enum Place { Folder, LaterFolder, Group, Link };
    for (Place place : {Folder, LaterFolder, Group, Link}) {
        SCOPED_TRACE(place);
        SetupRun run;
        FxProduct fx;
        // The '|' in "a|b" is a character Windows names cannot hold.
        fx.strings = {{"BAD", "a|b"}};
        fx.components = {FxComponent{1, "Main", "^SETUPPATH^"}, FxComponent{2, "Docs", "^SETUPPATH^\\Docs"}};
        fx.files = {FxFile{1, "app.exe", "program", 0, 1, "App"}, FxFile{2, "doc.txt", "doc"}};
        switch (place) {
            case Folder:
                fx.components[0].destination = "^SETUPPATH^\\^BAD^";
                run.ui.systemError(kDest + "\\a|b");
                break;
            case LaterFolder:
                fx.components[1].destination = "^SETUPPATH^\\^BAD^\\Docs";
                run.ui.systemError(kDest + "\\a|b\\Docs");
                break;
            case Group: fx.programGroup = "Tool ^BAD^"; run.ui.message(16391, 2, "Tool a|b"); break;
            case Link: fx.files[0].linkText = "App ^BAD^"; run.ui.systemError("App a|b"); break;
        }
        run.prepare(fx);
        const auto before = snapshot(run.machine);
        // Only a bad link text lets the run complete: the link is left out and the rest stays
        // installed, so the machine differs from before.
        EXPECT_EQ(run.install(), place == Link ? 0 : 2);
        EXPECT_EQ(snapshot(run.machine) == before, place != Link);
        EXPECT_TRUE(run.ui.done());
        if (place == Link) {
            platform::Files files(run.machine);
            EXPECT_TRUE(files.exists(kDest + "\\app.exe"));
            EXPECT_TRUE(files.exists(kDest + "\\Docs\\doc.txt"));
            EXPECT_FALSE(files.exists(run.machine.programsFolder() + "\\Tool\\App a|b.lnk"));
        }
    }
}

// ---- A run over an earlier installation ----

namespace {

enum class Over { CancelBeforeTheLastFile, RecordNotWritten };

// What differs between two snapshots, by name: files hold too many bytes to be printed whole.
std::vector<std::string> changes(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
    // Lists each name gone, changed or new between two snapshots; an empty list means the machine
    // is as it was.
    std::vector<std::string> out;
    for (const auto& [name, bytes] : before) {
        auto it = after.find(name);
        if (it == after.end()) out.push_back("gone: " + name);
        else if (it->second != bytes) out.push_back("changed: " + name);
    }
    for (const auto& [name, bytes] : after)
        if (!before.contains(name)) out.push_back("new: " + name);
    return out;
}

struct RollbackOverEarlier : ::testing::TestWithParam<Over> {};

}  // namespace

// The second run makes again what the user removed since the first, and writes its own user
// values over the first's; its rollback must take back all of that and nothing of the first.
TEST_P(RollbackOverEarlier, LeavesTheEarlierInstallationAsItWas) {
    {
        SetupRun first;
        FxProduct fx = product();
        first.prepare(fx);
        ASSERT_EQ(first.install(), 0);
    }
    SetupRun run;
    platform::Files files(run.machine);
    platform::Registry registry(run.machine);
    // What the user removed since the first run, which the second makes again and its rollback
    // must remove again.
    for (const char* file : {"\\sub\\readme.txt", "\\Docs\\manual.txt"}) ASSERT_TRUE(files.remove(kDest + file));
    for (const char* folder : {"\\sub", "\\Docs"}) ASSERT_TRUE(files.removeFolder(kDest + folder));
    ASSERT_TRUE(registry.deleteValue(RegRoot::LocalMachine, "Software\\Maker\\Tool", "Path"));
    ASSERT_TRUE(registry.deleteValue(RegRoot::CurrentUser, "Software\\Maker\\Docs", "Shown"));
    ASSERT_TRUE(registry.deleteKey(RegRoot::CurrentUser, "Software\\Maker\\Docs"));

    FxProduct fx = product();
    run.prepare(fx);
    // New user values that the second run writes over the first's.
    run.app->userName = "Bob";
    run.app->company = "Other Ltd";
    int expected = 0;
    switch (GetParam()) {
        // Pass 7 comes before the last file; the cancel ends the run with 1.
        case Over::CancelBeforeTheLastFile: run.ui.cancelAtPass(7); expected = 1; break;
        case Over::RecordNotWritten:
            // The record file cannot be opened, so writing the record fails with a system error
            // naming it.
            ASSERT_TRUE(platform::injectFault(run.machine, platform::FaultKind::OpenFile, "C:\\Windows\\UninstTool10.RUX"));
            run.ui.systemError("C:\\Windows\\UninstTool10.RUX", "Access is denied");
            expected = 2;
            break;
    }
    auto before = snapshot(run.machine);
    const bool failsAtTheRecord = GetParam() == Over::RecordNotWritten;
    if (failsAtTheRecord) {
        // The opening question comes before the system error already queued, so it goes to the
        // front; the answer 6 lets StartInstallation go on and return 0.
        run.ui.messageFirst(16395, 6);
        ASSERT_EQ(run.app->StartInstallation(), 0);
        // Everything was there again, the new user values included, before the record failed.
        EXPECT_TRUE(files.exists(kDest + "\\Docs\\manual.txt"));
        auto user = registry.queryValue(RegRoot::CurrentUser, "Software\\Maker\\Tool", "User");
        ASSERT_TRUE(user);
        // The string value is stored with its NUL, hence 4 bytes for "Bob".
        EXPECT_EQ(std::string(user->data.begin(), user->data.end()), std::string("Bob", 4));
        // The record is written and rolled back by hand, since that failure comes after
        // StartInstallation.
        EXPECT_FALSE(run.app->WriteUninstallRecord());
        run.app->RollBackInstallation();
    } else {
        EXPECT_EQ(run.install(), expected);
    }
    // Faults are cleared first, and faults.txt is left out of both snapshots, since it changes
    // only with the injected fault.
    ASSERT_TRUE(platform::clearFaults(run.machine));
    auto after = snapshot(run.machine);
    before.erase("faults.txt");
    after.erase("faults.txt");
    EXPECT_EQ(changes(before, after), std::vector<std::string>{});
    EXPECT_TRUE(run.ui.done());
}

INSTANTIATE_TEST_SUITE_P(Engine, RollbackOverEarlier,
                         ::testing::Values(Over::CancelBeforeTheLastFile, Over::RecordNotWritten),
                         [](const auto& info) {
                             return info.param == Over::CancelBeforeTheLastFile ? "CancelBeforeTheLastFile"
                                                                                : "RecordNotWritten";
                         });

TEST(EngineProgress, PercentIsRoundedAndNeverAboveAHundred) {
    // 0 of 0 gives 0; 1 of 200 is 0.5 and rounds up to 1, 1 of 201 rounds down to 0; values
    // shifted by 32 bits still give 50, and 30 of 20 is held to 100.
    EXPECT_EQ(CInstallEngine::ProgressPercent(0, 0), 0u);
    EXPECT_EQ(CInstallEngine::ProgressPercent(1, 200), 1u);  // 0.5 rounds up
    EXPECT_EQ(CInstallEngine::ProgressPercent(1, 201), 0u);
    EXPECT_EQ(CInstallEngine::ProgressPercent(uint64_t(5) << 32, uint64_t(10) << 32), 50u);
    EXPECT_EQ(CInstallEngine::ProgressPercent(30, 20), 100u);
    EXPECT_EQ(CInstallEngine::ProgressBarWidth(489, 100), 489u);
    // Half of 489 is 244.5, rounded up to 245.
    EXPECT_EQ(CInstallEngine::ProgressBarWidth(489, 50), 245u);
}
