// A product installed over itself (a repair), over an older or a newer version of itself, with
// folders that its files' names make, shared files and registry keys written with "." and ".."
// levels; then uninstalled, in every order: the machine ends as it was before the first
// installation. A byte copy of one product's record, registered and uninstalled, leaves that
// product registered and whole.
#include "E2eSupport.h"
#include "libraries/uninstaller/Uninstaller.h"
#include "uninstaller/MachineSnapshot.h"

using namespace e2e;
using platform::RegRoot;

namespace {

constexpr int SharedFiles = 12;
const std::string DeepFolder = "C:\\Program Files\\Deep";
const std::string SharedFolder = "C:\\Program Files\\Deep Shared";

// 1.00 and 1.01 of "Deep": files in subfolders their names make (sub0 to sub4, and one more level
// below sub0), twelve shared files, and keys written with "." and ".." levels. 1.01's files are
// newer, and it brings one more subfolder (sub5).
build::Product deepProduct(Sources& sources, const std::string& version) {
    const bool newer = version != "1.00";
    const auto time = std::chrono::file_clock::now() - std::chrono::hours(newer ? 1 : 2);
    build::Product p;
    p.name = "Deep";
    p.version = version;
    p.defaultDestination = "^PROGRAMFILESDIR^\\Deep";
    p.useProgramGroup = true;
    p.defaultGroup = "Deep";
    p.userKey = "Maker\\.\\Old\\..\\..\\Deep";
    p.components = {{.id = 1, .name = "Main", .setupTypes = 1, .destination = "^SETUPPATH^"},
                    {.id = 2, .name = "Shared", .setupTypes = 1, .destination = "^PROGRAMFILESDIR^\\Deep Shared"}};
    auto file = [&](uint32_t component, const std::string& name) -> build::ProductFile& {
        const std::string content = name + " of Deep " + version;
        p.files.push_back({.componentId = component, .name = name, .source = sources.add(version + name, content, time).string()});
        return p.files.back();
    };
    auto& app = file(1, "app.exe");
    app.shortcut = true;
    app.linkText = "Deep";
    for (int i = 0; i < 5; ++i) file(1, "sub" + std::to_string(i) + "\\f" + std::to_string(i) + ".txt");
    file(1, "sub0\\deeper\\g.txt");
    if (newer) file(1, "sub5\\new.txt");
    for (int i = 0; i < SharedFiles; ++i) file(2, "lib\\s" + std::to_string(i) + ".dll").shared = true;
    p.registryEntries = {{1, 3, "Software\\Deep\\.\\Settings\\..\\Options", "Level", 1, version},
                         {1, 2, "Software\\Maker\\..\\Deep Tool", "Path", 1, "^SETUPPATH^"},
                         {1, 3, "Software\\Deep\\Options\\.", "", 1, "default"}};
    return p;
}

void expectAsBefore(const testing_support::MachineSnapshot& before, const platform::Machine& machine) {
    const auto after = testing_support::snapshotMachine(machine);
    EXPECT_EQ(testing_support::differences(before.files, after.files), std::vector<std::string>{});
    EXPECT_EQ(testing_support::differences(before.registry, after.registry), std::vector<std::string>{});
}

uint32_t sharedCount(const platform::Machine& machine, const std::string& path) {
    auto v = platform::Registry(machine).queryValue(RegRoot::LocalMachine, std::string(setup::SharedDllsKey), path);
    if (!v || v->data.size() != 4) return 0;
    return uint32_t(v->data[0]) | uint32_t(v->data[1]) << 8 | uint32_t(v->data[2]) << 16 | uint32_t(v->data[3]) << 24;
}

// Installs one version completely; the record's path.
std::string install(const platform::Machine& machine, const Built& built) {
    SetupRun run(machine);
    EXPECT_TRUE(run.prepare(built.disc(1)));
    EXPECT_EQ(run.install(), setup::result::Complete);
    return run.app->uninstallRecordPath;
}

struct Machine {
    testing_support::TempFolder place{"machine"};
    platform::Machine machine = *platform::Machine::openAt(place.path());
    testing_support::MachineSnapshot before = testing_support::snapshotMachine(machine);
};

}  // namespace

// Keys with "." and ".." levels are made and recorded as Windows names them, and the uninstall
// then removes them all.
TEST(InstalledOver, KeysWithDotLevelsAreInstalledAsWindowsNamesThemAndUninstalled) {
    Sources sources;
    const Built deep(deepProduct(sources, "1.00"));
    Machine m;
    const std::string record = install(m.machine, deep);
    platform::Registry registry(m.machine);
    EXPECT_TRUE(registry.queryValue(RegRoot::LocalMachine, "Software\\Deep\\Options", "Level").ok());
    EXPECT_TRUE(registry.queryValue(RegRoot::LocalMachine, "Software\\Deep\\Options", "").ok());
    EXPECT_TRUE(registry.queryValue(RegRoot::CurrentUser, "Software\\Deep Tool", "Path").ok());
    EXPECT_TRUE(registry.queryValue(RegRoot::CurrentUser, "Software\\Deep", "User").ok());
    for (const auto& key : {"Software\\Deep\\Settings", "Software\\Deep\\.", "Software\\Maker"})
        EXPECT_FALSE(registry.keyExists(RegRoot::LocalMachine, key).valueOr(true)) << key;
    EXPECT_FALSE(registry.keyExists(RegRoot::CurrentUser, "Software\\Maker").valueOr(true));
    const auto outcome = uninstaller::uninstall(m.machine, record);
    EXPECT_EQ(outcome.kind, uninstaller::Outcome::Done) << outcome.message << ::testing::PrintToString(outcome.problems);
    expectAsBefore(m.before, m.machine);
}

// Installed twice (a repair), then uninstalled once: the shared files are counted once for the
// record, and go with it; one that another installer had counted before stays for it, its count
// as it was.
TEST(InstalledOver, ARepairThenOneUninstallLeavesTheMachineAsBefore) {
    Sources sources;
    const Built deep(deepProduct(sources, "1.00"));
    Machine m;
    const std::string counted = SharedFolder + "\\lib\\s0.dll";
    const auto host = *m.machine.hostPath(counted);
    std::filesystem::create_directories(host.parent_path());
    testing_support::writeFile(host, "another installer's");
    platform::Registry registry(m.machine);
    ASSERT_TRUE(registry.setDword(RegRoot::LocalMachine, std::string(setup::SharedDllsKey), counted, 1).ok());
    m.before = testing_support::snapshotMachine(m.machine);

    install(m.machine, deep);
    install(m.machine, deep);
    EXPECT_EQ(sharedCount(m.machine, counted), 2u);
    for (int i = 1; i < SharedFiles; ++i)
        EXPECT_EQ(sharedCount(m.machine, SharedFolder + "\\lib\\s" + std::to_string(i) + ".dll"), 1u) << i;
    EXPECT_EQ(uninstall(SetupRun(m.machine), "Deep 1.00"), 0);
    expectAsBefore(m.before, m.machine);
}

// 1.00 and 1.01 over each other, in both orders, each repaired once, then both uninstalled in
// both orders: nothing of theirs stays, not an empty folder.
TEST(InstalledOver, TwoVersionsOverEachOtherUninstalledInEitherOrderLeaveNothing) {
    Sources sources;
    const Built older(deepProduct(sources, "1.00"));
    const Built newer(deepProduct(sources, "1.01"));
    for (const bool olderFirst : {true, false}) {
        for (const bool removeOlderFirst : {true, false}) {
            SCOPED_TRACE(std::string(olderFirst ? "1.00 then 1.01" : "1.01 then 1.00") + ", removed " +
                         (removeOlderFirst ? "1.00 first" : "1.01 first"));
            Machine m;
            install(m.machine, olderFirst ? older : newer);
            install(m.machine, olderFirst ? newer : older);
            install(m.machine, olderFirst ? newer : older);
            for (int i = 0; i < SharedFiles; ++i)
                EXPECT_EQ(sharedCount(m.machine, SharedFolder + "\\lib\\s" + std::to_string(i) + ".dll"), 2u) << i;
            const SetupRun run(m.machine);
            EXPECT_EQ(uninstall(run, removeOlderFirst ? "Deep 1.00" : "Deep 1.01"), 0);
            platform::Files files(m.machine);
            EXPECT_TRUE(files.exists(DeepFolder + "\\app.exe"));
            EXPECT_TRUE(files.exists(DeepFolder + "\\sub0\\deeper\\g.txt"));
            EXPECT_EQ(sharedCount(m.machine, SharedFolder + "\\lib\\s0.dll"), 1u);
            EXPECT_EQ(uninstall(run, removeOlderFirst ? "Deep 1.01" : "Deep 1.00"), 0);
            expectAsBefore(m.before, m.machine);
        }
    }
}

// A registered byte copy of another product's record: uninstalled, it removes its own
// registration and file alone; the product it copies stays registered and whole, its counts too.
TEST(InstalledOver, AByteCopyOfAnotherRecordUninstalledLeavesThatProductWhole) {
    Sources sources;
    const Built deep(deepProduct(sources, "1.00"));
    Machine m;
    const std::string record = install(m.machine, deep);
    const auto installed = testing_support::snapshotMachine(m.machine);
    const std::string copy = "C:\\Windows\\UninstCopy.RUX";
    std::filesystem::copy_file(*m.machine.hostPath(record), *m.machine.hostPath(copy));
    platform::Registry registry(m.machine);
    const std::string copyKey = std::string(setup::UninstallKeyPrefix) + "Copy";
    ASSERT_TRUE(registry.createKey(RegRoot::LocalMachine, copyKey).ok());
    ASSERT_TRUE(registry.setString(RegRoot::LocalMachine, copyKey, "DisplayName", "Copy").ok());
    ASSERT_TRUE(registry.setString(RegRoot::LocalMachine, copyKey, "UninstallString", "C:\\Windows\\RUXUninst " + copy).ok());

    EXPECT_EQ(uninstall(SetupRun(m.machine), "Copy"), 0);
    const auto after = testing_support::snapshotMachine(m.machine);
    EXPECT_EQ(testing_support::differences(installed.files, after.files), std::vector<std::string>{});
    EXPECT_EQ(testing_support::differences(installed.registry, after.registry), std::vector<std::string>{});

    // The product itself then goes whole.
    EXPECT_EQ(uninstall(SetupRun(m.machine), "Deep 1.00"), 0);
    expectAsBefore(m.before, m.machine);
}
