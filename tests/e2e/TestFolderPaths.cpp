// Folders with "." and ".." levels, in a component's folder, the destination and the program
// group: installed under the names Windows gives them, recorded so, and removed whole by the
// uninstaller.
#include "E2eSupport.h"
#include "installer/logic/ChangeLog.h"
#include "platform/Registry.h"
#include "uninstaller/MachineSnapshot.h"

#include <algorithm>

using namespace e2e;

namespace {

// Each case builds the two-component product from pathsProduct, gives it a folder, destination or
// group written with dot levels, and then installs it. The case then checks four things: that each
// expected file exists, that the registry values filled from the folder variables name the folders
// as made, that no entry of the uninstall record keeps a dot level, and that uninstalling leaves
// files and registry as they were in the snapshot taken before setup ran. Programs is the folder
// under which a program group's shortcut is expected.
const std::string Programs = "C:\\Windows\\Start Menu\\Programs";

build::Product pathsProduct(Sources& sources) {
    build::Product p;
    p.name = "Paths";
    p.version = "1";
    p.defaultDestination = "^PROGRAMFILESDIR^\\Tool";
    p.useProgramGroup = true;
    p.defaultGroup = "Tool";
    p.userKey = "Maker\\Paths";
    p.components = {{.id = 1, .name = "Main", .destination = "^SETUPPATH^"},
                    {.id = 2, .name = "Shared", .destination = "^SETUPPATH^\\Docs"}};
    p.files.push_back({.componentId = 1, .name = "tool.exe", .source = sources.add("tool.exe", "program")});
    p.files.back().shortcut = true;
    p.files.back().linkText = "Tool";
    p.files.push_back({.componentId = 2, .name = "data\\doc.txt", .source = sources.add("doc.txt", "doc")});
    p.registryEntries = {{1, 3, "Software\\Maker\\Paths", "Folder", 1, "^SETUPPATH^"},
                         {2, 3, "Software\\Maker\\Paths", "Docs", 1, "^PATH_Shared^"}};
    return p;
}

// Whether a path has a level "." or "..".
bool hasDotLevel(const std::string& path) {
    // Levels are split on backslashes only. For example, "C:\Y\..\Z" gives the levels "C:", "Y"
    // and "..", which returns true. A closing backslash yields an empty last level, which is not a
    // dot level.
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('\\', start);
        // When no backslash is left, npos as the count takes the rest of the string.
        const std::string level = path.substr(start, end == std::string::npos ? end : end - start);
        if (level == "." || level == "..") return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

}  // namespace

TEST(FolderPaths, DotLevelsAreInstalledAsWindowsNamesThemAndUninstalledWhole) {
    struct Case {
        const char* what;
        const char* sharedFolder;  // the second component's folder, as the setup gives it
        const char* destination;   // as typed
        const char* group;         // as typed
        std::vector<std::string> installed;
        const char* sharedPath;    // what ^PATH_Shared^ names: where its files went
    };
    // Worked example for the second case: the default destination C:\Program Files\Tool joined
    // with ".\Docs\.\Old\..\New\" comes to C:\Program Files\Tool\Docs\New. In the two group cases,
    // installed holds only the shortcut.
    const std::vector<Case> cases = {
        {"component folder climbing beside the destination", "^SETUPPATH^\\..\\Common Files\\Maker", "", "Tool",
         {"C:\\Program Files\\Tool\\tool.exe", "C:\\Program Files\\Common Files\\Maker\\data\\doc.txt"},
         "C:\\Program Files\\Common Files\\Maker"},
        {"component folder with dots and a closing backslash", "^SETUPPATH^\\.\\Docs\\.\\Old\\..\\New\\", "", "Tool",
         {"C:\\Program Files\\Tool\\Docs\\New\\data\\doc.txt"}, "C:\\Program Files\\Tool\\Docs\\New"},
        {"component folder typed with dots", "C:\\X\\..\\Y", "", "Tool", {"C:\\Y\\data\\doc.txt"}, "C:\\Y"},
        {"destination climbing into a sibling", "^SETUPPATH^\\Docs", "C:\\Program Files\\Tool\\..\\Tool2", "Tool",
         {"C:\\Program Files\\Tool2\\tool.exe", "C:\\Program Files\\Tool2\\Docs\\data\\doc.txt"},
         "C:\\Program Files\\Tool2\\Docs"},
        {"destination with slashes and dots", "^SETUPPATH^\\Docs", "C:/Apps/./Tool/", "Tool",
         {"C:\\Apps\\Tool\\tool.exe", "C:\\Apps\\Tool\\Docs\\data\\doc.txt"}, "C:\\Apps\\Tool\\Docs"},
        {"group through a folder that is not made", "^SETUPPATH^\\Docs", "", "Outer\\..\\Tool",
         {Programs + "\\Tool\\Tool.lnk"}, "C:\\Program Files\\Tool\\Docs"},
        {"group with dot levels", "^SETUPPATH^\\Docs", "", ".\\Maker\\..\\Tool\\.", {Programs + "\\Tool\\Tool.lnk"},
         "C:\\Program Files\\Tool\\Docs"},
    };
    // Sources is shared across the cases, and every case rebuilds the product from it.
    Sources sources;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        build::Product product = pathsProduct(sources);
        // components[1] is "Shared", the component whose folder ^PATH_Shared^ names.
        product.components[1].destination = c.sharedFolder;
        const Built built(product);
        SetupRun run;
        // The snapshot is taken before prepare, so anything setup or the uninstaller leaves behind
        // shows up as a difference at the end.
        const auto before = testing_support::snapshotMachine(run.machine);
        ASSERT_TRUE(run.prepare(built.disc(1)));
        // An empty destination string keeps the default ^PROGRAMFILESDIR^\Tool, which resolves to
        // C:\Program Files\Tool.
        if (*c.destination) run.app->info().header.defaultDestination = c.destination;
        run.app->programGroupName = c.group;
        // The selection is rebuilt from the setup's own component list, so both components install
        // with the destinations the setup read.
        run.app->componentSelection.clear();
        for (const auto& component : run.app->info().components)
            run.app->componentSelection.push_back({1, component.destination});
        ASSERT_EQ(run.install(), setup::result::Complete);
        EXPECT_TRUE(run.ui.done());
        platform::Files files(run.machine);
        for (const auto& path : c.installed) EXPECT_TRUE(files.exists(path)) << path;
        // The folder variables name the folders as made.
        platform::Registry registry(run.machine);
        // A REG_SZ value's bytes are cut at the first zero byte. A missing value reads as an empty
        // string, which fails the comparison instead of stopping the test.
        const auto value = [&](const char* name) {
            auto v = registry.queryValue(platform::RegRoot::LocalMachine, "Software\\Maker\\Paths", name);
            return v ? std::string(v->data.begin(), std::find(v->data.begin(), v->data.end(), uint8_t{0})) : std::string();
        };
        EXPECT_EQ(value("Docs"), c.sharedPath);
        // The folder of the first expected file: "C:\Program Files\Tool2\tool.exe" gives
        // "C:\Program Files\Tool2".
        const std::string tool = c.installed.front().substr(0, c.installed.front().rfind('\\'));
        // In the group cases the first entry is the shortcut, so the Folder value is checked only
        // where tool.exe is listed first.
        if (c.installed.front().ends_with("tool.exe")) {
            EXPECT_EQ(value("Folder"), tool);
        }

        // Every name the record keeps is what the uninstaller will remove, so a dot level left in
        // it would not match the folders as made.
        auto record = setup::DecodeUninstallRecord(testing_support::readBytes(*run.machine.hostPath("C:\\Windows\\UninstPaths1.RUX")));
        ASSERT_TRUE(record);
        for (const auto& entry : record->entries) EXPECT_FALSE(hasDotLevel(entry.name)) << entry.name;

        // The uninstall is addressed by product name and version, and 0 is its expected return.
        EXPECT_EQ(uninstall(run, "Paths 1"), 0);
        const auto after = testing_support::snapshotMachine(run.machine);
        EXPECT_EQ(testing_support::differences(before.files, after.files), std::vector<std::string>{});
        EXPECT_EQ(testing_support::differences(before.registry, after.registry), std::vector<std::string>{});
    }
}

// From C:\Program Files\Tool, three ".." levels climb above C:. The error box must name the path
// as typed, not normalized, and nothing may be created before it.
TEST(FolderPaths, AFolderThatClimbsOutOfItsDriveIsRefusedBeforeAnythingIsMade) {
    Sources sources;
    build::Product product = pathsProduct(sources);
    product.components[1].destination = "^SETUPPATH^\\..\\..\\..\\Evil";
    const Built built(product);
    SetupRun run;
    const auto before = testing_support::snapshotMachine(run.machine);
    ASSERT_TRUE(run.prepare(built.disc(1)));
    run.ready();
    run.ui.systemError("C:\\Program Files\\Tool\\..\\..\\..\\Evil", "path is invalid");
    EXPECT_EQ(run.install(), setup::result::Error);
    EXPECT_TRUE(run.ui.done());
    const auto after = testing_support::snapshotMachine(run.machine);
    EXPECT_EQ(testing_support::differences(before.files, after.files), std::vector<std::string>{});
    EXPECT_EQ(testing_support::differences(before.registry, after.registry), std::vector<std::string>{});
}
