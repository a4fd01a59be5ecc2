// Folders as Windows names them: "." and ".." levels resolved before anything is made or logged,
// the program group kept below the Programs folder, and the destinations Setup may install into.
#include "InstallerTestSupport.h"
#include "installer/logic/SafeNames.h"
#include "installer/logic/StringTable.h"
#include "platform/Files.h"

using namespace setup;
using namespace setup_test;

// ResolveDotLevels gives nullopt only when a ".." climbs above where the path starts: past a drive
// root, past the share of a "\\server\share" path, or past the first level of a relative path.
// "Tool\..", which only comes back to the start, gives "" instead. Slashes become backslashes,
// empty levels and "." levels drop out, and a closing backslash stays only on a bare root. For
// example, "C:/Apps//Tool/./../Other" keeps Apps and Tool, lets ".." remove Tool, and ends as
// "C:\Apps\Other".
TEST(FolderNames, DotLevelsAreResolvedAsWindowsResolvesThem) {
    struct Case {
        const char* path;
        std::optional<std::string> resolved;
    } cases[] = {
        {"C:\\Program Files\\Tool\\..\\Tool", "C:\\Program Files\\Tool"},
        {"C:\\Program Files\\Tool\\..\\Common Files\\Maker", "C:\\Program Files\\Common Files\\Maker"},
        {"C:\\.\\Apps\\.\\Tool\\", "C:\\Apps\\Tool"},
        {"C:/Apps//Tool/./../Other", "C:\\Apps\\Other"},
        {"C:\\Apps\\..", "C:\\"},
        {"C:\\", "C:\\"},
        {"C:\\..", std::nullopt},
        {"C:\\Apps\\..\\..\\Windows", std::nullopt},
        {"\\\\server\\share\\a\\..\\b", "\\\\server\\share\\b"},
        {"\\\\server\\share\\..", std::nullopt},
        {"\\Apps\\.\\Tool", "\\Apps\\Tool"},
        {"C:Apps\\..\\Tool", "C:Tool"},
        {"Outer\\..\\Tool", "Tool"},
        {"Tool\\..", ""},
        {"..\\Tool", std::nullopt},
        {"Tool...\\..\\x", "x"},  // a level of more dots is a name, not a climb
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveDotLevels(c.path), c.resolved) << c.path;
}

// ResolveProgramGroup gives either a resolved name or a problem, with the name "" whenever there
// is a problem. Unlike ResolveDotLevels, a name that resolves to nothing ("Tool\..") is refused,
// and a leading or doubled backslash counts as an empty level. A character problem quotes only the
// level that holds it ("Bad|Name"). Other problems quote the whole name as typed. A ":" is a
// forbidden character here, so "C:x" is not read as a drive.
TEST(FolderNames, AProgramGroupStaysBelowThePrograms) {
    struct Case {
        const char* name;
        const char* group;  // "" when refused
        const char* problem;
    } cases[] = {
        {"Tool", "Tool", ""},
        {"Outer\\..\\Tool", "Tool", ""},
        {".\\Maker\\.\\Tool", "Maker\\Tool", ""},
        {"Maker/Tool", "Maker\\Tool", ""},
        {"A:B", "", "\"A:B\" holds the character \":\""},
        {"Tool\\Bad|Name", "", "\"Bad|Name\" holds the character \"|\""},
        {"..", "", "\"..\" does not lie inside the Programs folder"},
        {"Tool\\..", "", "\"Tool\\..\" does not lie inside the Programs folder"},
        {"Outer\\..\\..\\x", "", "\"Outer\\..\\..\\x\" does not lie inside the Programs folder"},
        {"\\Lead", "", "\"\\Lead\" has an empty level"},
        {"Two\\\\Slashes", "", "\"Two\\\\Slashes\" has an empty level"},
        {"C:x", "", "\"C:x\" holds the character \":\""},
        {"", "", "\"\" is empty"},
        {"Tool.", "", "\"Tool.\" ends with a dot"},
    };
    for (const auto& c : cases) {
        const ResolvedGroup g = ResolveProgramGroup(c.name);
        EXPECT_EQ(g.name, c.group) << c.name;
        EXPECT_EQ(g.problem, c.problem) << c.name;
    }
}

// DestinationProblem returns its reason as a string, "" when it accepts, and writes the accepted
// path into its second argument. Letter case is kept ("c:\apps\tool"). Relative, rooted and
// drive-relative forms are all "not a full path". In these cases the only drive SetupRun's machine
// lets Setup write is C:.
TEST(FolderNames, ADestinationIsAFullPathOfADriveSetupMayWrite) {
    SetupRun run;
    struct Case {
        const char* typed;
        const char* resolved;  // "" when refused
        const char* problem;   // the start of the reason
    } cases[] = {
        {"C:\\Program Files\\Tool", "C:\\Program Files\\Tool", ""},
        {"C:\\Program Files\\Tool\\..\\Tool2\\", "C:\\Program Files\\Tool2", ""},
        {"c:/apps/./tool", "c:\\apps\\tool", ""},
        {"C:\\", "C:\\", ""},
        {"", "", ""},  // kept: SETUPPATH then keeps the setup's own default
        {"D:\\", "", "Setup cannot write to the drive D:"},
        {"D:\\Tools", "", "Setup cannot write to the drive D:"},
        {"Z:\\tmp\\Tool", "", "Setup cannot write to the drive Z:"},
        {"Tools", "", "It is not a full path"},
        {"\\Tools", "", "It is not a full path"},
        {"C:Tools", "", "It is not a full path"},
        {"\\\\server\\share\\Tools", "", "Setup cannot write to folders of the network"},
        {"C:\\..\\Tools", "", "Its \"..\" levels climb out of its drive"},
        {"C:\\Tools\\a|b", "", "\"a|b\" holds the character \"|\""},
    };
    for (const auto& c : cases) {
        std::string resolved;
        const std::string why = run.app->DestinationProblem(c.typed, resolved);
        // Every string starts with "", so the second half is what catches an unexpected refusal
        // where an acceptance is expected.
        EXPECT_TRUE(why.starts_with(c.problem) && (why.empty() == !*c.problem)) << c.typed << ": " << why;
        // The resolved path is compared only on acceptance; after a refusal its content is not
        // checked.
        if (why.empty()) {
            EXPECT_EQ(resolved, c.resolved) << c.typed;
        }
    }
}

// The refused attempts below must leave the machine and the change log exactly as the accepted
// ones left them.
TEST(FolderNames, FoldersAndTheGroupAreMadeAndLoggedUnderTheirResolvedNames) {
    SetupRun run;
    CSetupApp& app = *run.app;
    app.setupInfo = SetupInfo{};
    ASSERT_TRUE(app.BuildVariableTable());
    platform::Files files(run.machine);
    const std::string programs = run.machine.programsFolder();

    // This resolves to "C:\Apps\Tool2\Data", so the three levels are made and logged from the
    // drive down, and "C:\Apps\Tool" never exists.
    EXPECT_TRUE(app.CreateFolderPath("C:\\Apps\\Tool\\..\\Tool2\\.\\Data"));
    app.programGroupName = "Outer\\..\\Tool";
    EXPECT_TRUE(app.CreateProgramGroup());
    EXPECT_EQ(app.programGroupFolder, programs + "\\Tool");
    std::vector<std::string> logged;
    for (const auto& e : app.changeLog.entries) logged.push_back(e.name);
    // The log holds the resolved names in the order they were made, with the group last.
    EXPECT_EQ(logged, (std::vector<std::string>{"C:\\Apps", "C:\\Apps\\Tool2", "C:\\Apps\\Tool2\\Data", programs + "\\Tool"}));
    EXPECT_FALSE(files.exists("C:\\Apps\\Tool"));
    EXPECT_FALSE(files.exists(programs + "\\Outer"));

    // A climb out of the drive is refused before anything is made.
    const auto before = snapshot(run.machine);
    // Scripts the system error box the failed call is expected to show for the path as typed.
    run.ui.systemError("C:\\Apps\\..\\..\\Evil", "path is invalid");
    EXPECT_FALSE(app.CreateFolderPath("C:\\Apps\\..\\..\\Evil"));
    // A name that cannot be a group is asked about with Retry and Cancel, as a group that cannot be made.
    app.programGroupName = "..\\Evil";
    // Retry makes a second attempt, which fails the same way and shows the box again; Cancel then
    // makes CreateProgramGroup return false.
    run.ui.message(ids::FailedCreateProgramGroup, answer::Retry, "..\\Evil");
    run.ui.message(ids::FailedCreateProgramGroup, answer::Cancel, "..\\Evil");
    EXPECT_FALSE(app.CreateProgramGroup());
    EXPECT_TRUE(app.programGroupFolder.empty());
    EXPECT_EQ(snapshot(run.machine), before);
    // Still the four entries from above: neither refusal logged anything.
    EXPECT_EQ(app.changeLog.entries.size(), 4u);
}
