#pragma once
// One product in two versions, as a maker ships them: 1.00 and 1.01 of "Multi" install into the
// same folders, program group and keys; 1.01's files are newer, one more file and one more value
// come with it. Both write over a file and a value of another product ("Common") that a machine
// may hold.
#include "E2eSupport.h"
#include "platform/Registry.h"
#include "uninstaller/MachineSnapshot.h"

#include <fstream>

namespace e2e {

inline const std::string MultiFolder = "C:\\Program Files\\Multi";
inline const std::string CommonFile = "C:\\Program Files\\Common\\common.txt";
inline const std::string CommonKey = "Software\\Common";

inline build::Product multiProduct(Sources& sources, const std::string& version) {
    const bool newer = version != "1.00";
    const auto time = std::chrono::file_clock::now() - std::chrono::hours(newer ? 1 : 2);
    build::Product p;
    p.name = "Multi";
    p.version = version;
    p.defaultDestination = "^PROGRAMFILESDIR^\\Multi";
    p.useProgramGroup = true;
    p.defaultGroup = "Multi";
    p.userKey = "Maker\\Multi";
    p.components = {{.id = 1, .name = "Main", .setupTypes = 1, .destination = "^SETUPPATH^"},
                    {.id = 2, .parentId = 1, .name = "Help", .setupTypes = 1, .destination = "^SETUPPATH^\\Help"},
                    {.id = 3, .name = "Common", .setupTypes = 1, .destination = "^PROGRAMFILESDIR^\\Common"}};
    auto file = [&](uint32_t component, const std::string& name) -> build::ProductFile& {
        const std::string content = name + " of Multi " + version + " " + randomBytes(2000, uint32_t(name.size()));
        p.files.push_back({.componentId = component, .name = name, .source = sources.add(version + name, content, time).string()});
        return p.files.back();
    };
    auto& app = file(1, "app.exe");
    app.shortcut = true;
    app.linkText = "Multi";
    file(1, "core.dll").shared = true;
    file(1, "readme.txt").readme = true;
    file(2, "multi.hlp");
    file(3, "common.txt");
    if (newer) file(1, "new.dat");
    p.registryEntries = {{1, 2, "Software\\Multi", "Version", 1, version},
                         {1, 2, "Software\\Multi", "Path", 1, "^SETUPPATH^"},
                         {3, 3, CommonKey, "Shared", 1, "Multi " + version}};
    if (newer) p.registryEntries.push_back({1, 2, "Software\\Multi\\Options", "Extra", 4, "0x00000001"});
    return p;
}

// Another product's file and value, older than Multi's, where Multi writes.
inline void plantCommon(const platform::Machine& machine) {
    const auto host = *machine.hostPath(CommonFile);
    std::filesystem::create_directories(host.parent_path());
    testing_support::writeFile(host, "the common file of another product");
    std::filesystem::last_write_time(host, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365));
    platform::Registry registry(machine);
    ASSERT_TRUE(registry.createKey(platform::RegRoot::LocalMachine, CommonKey).ok());
    ASSERT_TRUE(registry.setString(platform::RegRoot::LocalMachine, CommonKey, "Shared", "another product's").ok());
}

// Installs one version completely on the machine; the record's path.
inline std::string installMulti(const platform::Machine& machine, const Built& built) {
    SetupRun run(machine);
    EXPECT_TRUE(run.prepare(built.disc(1)));
    EXPECT_EQ(run.install(), setup::result::Complete);
    return run.app->uninstallRecordPath;
}

}  // namespace e2e
