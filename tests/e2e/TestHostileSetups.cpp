// Damaged and hostile setups, made from the writer's output: each ends with the right message,
// installs nothing it should not, and writes nothing outside the destination folder.
#include "E2eSupport.h"
#include "libraries/build/SetupLayout.h"
#include "libraries/uninstaller/Uninstaller.h"
#include "libraries/uninstaller/UninstallRecord.h"
#include "platform/Registry.h"
#include "uninstaller/MachineSnapshot.h"

#include <functional>

using namespace e2e;
namespace L = build::layout;

namespace {

// Each test builds the Product below, damages the writer's output by patching SetupInfo.RUX at
// offsets found by boundaries, altering Setup1.RUX, or swapping machine folders for links into a
// HostFolder beside the machine, and then drives prepare, install or the uninstaller. The box each
// case expects is scripted on run.ui before the run. Machine snapshots taken before and after, and
// the host folder's snapshot, must match, so any stray write shows up as a difference. Dest is the
// product's default destination and the folder the refusals and transcripts name.
const std::string Dest = "C:\\Program Files\\Hostile";

// The Sources live beside the product they feed. The shape fixes the offsets that boundaries
// computes and the tests index into: two background texts, four memo texts, two registry entries,
// two variables, two components with B a child of A and an empty description, and three files.
struct Product {
    Sources sources;
    build::Product p;
    Product() {
        p.name = "Hostile";
        p.version = "1";
        p.defaultDestination = Dest;
        p.useProgramGroup = true;
        p.defaultGroup = "Hostile";
        p.backgroundTexts = {{.text = "a", .faceName = {}}, {.text = "b", .faceName = {}}};
        p.licenseText = "licence";
        p.userText = "user";
        p.finishedText = "finished";
        p.groupText = "group";
        p.variables = {{"ONE", "1"}, {"TWO", "2"}};
        p.components = {{.id = 1, .name = "A", .description = "first", .destination = "^SETUPPATH^"},
                        {.id = 2, .parentId = 1, .name = "B", .description = "", .destination = "^SETUPPATH^\\b"}};
        p.registryEntries = {{1, 3, "Software\\Hostile", "Text", 1, "text"},
                             {1, 3, "Software\\Hostile", "Short", 1, "0x2A"}};
        // file0.bin and file1.bin belong to component A at ^SETUPPATH^, and file2.bin belongs to B
        // at ^SETUPPATH^\b. Each holds 5000 random bytes seeded with its index.
        for (int i = 0; i < 3; ++i) {
            const std::string name = "file" + std::to_string(i) + ".bin";
            p.files.push_back({.componentId = uint32_t(i == 2 ? 2 : 1), .name = name,
                               .source = sources.add(name, randomBytes(5000, uint32_t(i)))});
        }
    }
};

// Where each record, count, array and text of the file ends, walked with the layout.
std::vector<size_t> boundaries(const build::Product& p) {
    // Each step adds a part's length and records the running end offset, so ends[k] is also where
    // part k+1 begins. For example, ends[0], ends[1] and ends[2] close the header, wizard and main
    // window records, so ends[2] is the offset of the background count. The order of steps must
    // follow the writer's layout, or every offset a test takes from it is wrong.
    std::vector<size_t> b;
    size_t at = 0;
    auto step = [&](size_t n) { b.push_back(at += n); };
    step(L::header::Size);
    step(L::wizard::Size);
    step(L::mainwindow::Size);
    step(4);
    step(L::background::Size * p.backgroundTexts.size());
    step(L::welcome::Size);
    // Each of the four pages is a fixed record followed by its text, with the text's length taken
    // from the string's size.
    for (auto [size, memo] : {std::pair{L::license::Size, &p.licenseText}, {L::user::Size, &p.userText},
                              {L::finished::Size, &p.finishedText}, {L::programgroup::Size, &p.groupText}}) {
        step(size);
        step(memo->size());
    }
    step(L::readme::Size);
    step(L::progress::Size);
    step(4);
    step(L::registry::Size * p.registryEntries.size());
    // The data of each registry entry follows the registry array in entry order, so the two
    // entries take indices 18 and 19.
    for (const auto& r : p.registryEntries) step(r.data.size());
    step(4);
    step(L::variable::Size * p.variables.size());
    step(4);
    step(L::component::Size * p.components.size());
    // B's description is empty, so its step repeats the previous offset: ends[24] equals ends[25].
    for (const auto& c : p.components) step(c.description.size());
    step(4);
    step(L::file::Size * p.files.size());
    // The last boundary is the end of the file array. The first test asserts that it equals the
    // file's size.
    return b;
}

// Writes v little-endian, lowest byte first. at() throws if the four bytes run past the buffer.
void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
}
// Overwrites text in place followed by one zero byte. Bytes after the zero keep their old values,
// and the caller must leave room for text and terminator.
void putText(std::vector<uint8_t>& b, size_t at, const std::string& text) {
    std::copy(text.begin(), text.end(), b.begin() + std::ptrdiff_t(at));
    b.at(at + text.size()) = 0;
}

}  // namespace

TEST(HostileSetups, DamagedSetupInformationIsRefusedBeforeAnythingHappens) {
    Product product;
    const Built built(product.p);
    const fs::path infoPath = built.disc(1) / "SetupInfo.RUX";
    const std::vector<uint8_t> good = testing_support::readBytes(infoPath);
    const auto ends = boundaries(product.p);
    // If the walk disagrees with the writer's output, every patch offset below would land in the
    // wrong field.
    ASSERT_EQ(ends.back(), good.size());
    // Offsets of the counts and arrays, from the boundaries above.
    const size_t backgroundCount = ends[2], licence = ends[5], registryCount = ends[15];
    // ends[22] follows the component count, so it is the first component record. ends[26] follows
    // the file count, so it is the first file record.
    const size_t variableCount = ends[19], componentCount = ends[21], components = ends[22];
    const size_t fileCount = ends[25], files = ends[26];

    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty file", {}});
    // A cut at each boundary short of the whole file ends the data exactly between two parts.
    // Because of the empty description, one offset appears twice.
    for (size_t end : ends) {
        if (end < good.size()) cases.push_back({"cut at " + std::to_string(end), {good.begin(), good.begin() + std::ptrdiff_t(end)}});
    }
    // This cut stops one byte before the end, inside the last file record.
    cases.push_back({"cut inside the last record", {good.begin(), good.end() - 1}});
    // Each patched case starts from a fresh copy of the good bytes, so no two changes mix.
    auto patched = [&](std::string name, std::function<void(std::vector<uint8_t>&)> change) {
        auto b = good;
        change(b);
        cases.push_back({std::move(name), std::move(b)});
    };
    for (size_t count : {backgroundCount, registryCount, variableCount, componentCount, fileCount})
        patched("huge count at " + std::to_string(count), [=](auto& b) { putU32(b, count, 0xFFFFFFFFu); });
    patched("huge memo", [=](auto& b) { putU32(b, licence, 0x7FFFFFFFu); });
    // The data length field of the first registry record.
    patched("huge registry data", [=](auto& b) { putU32(b, registryCount + 4 + L::registry::DataLength, 0xFFFFFFF0u); });
    patched("reserved bytes promised", [](auto& b) { putU32(b, L::header::Reserved, 1); });
    patched("a byte too many", [](auto& b) { b.push_back(0); });
    // B already names A as its parent, so giving A the parent 2 makes a cycle.
    patched("parent cycle", [=](auto& b) { putU32(b, components + L::component::ParentId, 2); });
    patched("own parent", [=](auto& b) { putU32(b, components + L::component::ParentId, 1); });
    // The second component record's id becomes 1, the same as A's.
    patched("duplicate component id", [=](auto& b) { putU32(b, components + L::component::Size + L::component::Id, 1); });
    // Each name replaces file0's name with an absolute, rooted, drive-relative or climbing path,
    // using backslashes, slashes or both.
    for (const std::string name : {"..\\..\\Windows\\evil.dll", "C:\\evil.dll", "\\evil.dll", "a\\..\\..\\evil.dll", "C:evil.dll",
                                   "a/../../evil.dll", "../evil.dll", "/evil.dll", "sub/..\\..//evil.dll", "Z:/evil.dll"})
        patched("file name " + name, [=](auto& b) { putText(b, files + L::file::Name, name); });
    // Names Windows cannot hold, in each place that becomes a file or folder name.
    const size_t group = ends[11];
    patched("control character in a file name", [=](auto& b) { putText(b, files + L::file::Name, "f1\x0etxt"); });
    // "nul" is a device name, here used as the folder that holds a file.
    patched("device name as a file's folder", [=](auto& b) { putText(b, files + L::file::Name, "nul.txt\\x"); });
    patched("bar in a folder", [=](auto& b) { putText(b, components + L::component::Destination, "^SETUPPATH^\\a|b"); });
    patched("trailing dot in the destination",
            [=](auto& b) { putText(b, L::header::DefaultDestination, "C:\\Program Files\\Hostile."); });
    // The program group's default name is set to the device name CON.
    patched("device name as the group", [=](auto& b) { putText(b, group + L::programgroup::DefaultGroup, "CON"); });
    // Keys whose ".." levels climb above their root, or come to the root itself.
    const size_t user = ends[7], registry = registryCount + 4;
    patched("registry key that climbs", [=](auto& b) { putText(b, registry + L::registry::Key, "Software\\..\\..\\Evil"); });
    patched("user key that climbs", [=](auto& b) { putText(b, user + L::user::Key, "..\\..\\Evil"); });
    patched("registry key that comes to its root", [=](auto& b) { putText(b, registry + L::registry::Key, "Software\\.."); });
    patched("empty registry key", [=](auto& b) { putText(b, registry + L::registry::Key, ""); });
    patched("user key that comes to its root", [=](auto& b) { putText(b, user + L::user::Key, ".\\.."); });
    // The shortcut flag is turned on for file0 so that its link text becomes a file name
    // containing "?".
    patched("question mark in a link", [=](auto& b) {
        putU32(b, files + L::file::Shortcut, 1);
        putText(b, files + L::file::LinkText, "Start?");
    });

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The single SetupInfo.RUX on disc 1 is overwritten for each case, so the cases run
        // against one built disc.
        testing_support::writeFile(infoPath, std::string(c.bytes.begin(), c.bytes.end()));
        SetupRun run;
        const auto before = testing_support::snapshotMachine(run.machine);
        run.ui.systemError("An error has occurred.");
        // prepare must fail and keep no setup information, and the snapshots show that nothing was
        // written first.
        EXPECT_FALSE(run.prepare(built.disc(1)));
        EXPECT_FALSE(run.app->setupInfo.has_value());
        const auto after = testing_support::snapshotMachine(run.machine);
        EXPECT_EQ(after.files, before.files);
        EXPECT_EQ(after.registry, before.registry);
    }
}

TEST(HostileSetups, DamageFoundWhileInstallingEndsTheRunAndLeavesNothingOutsideTheDestination) {
    Product product;
    struct Case {
        std::string name;
        // setUp can change the info bytes, which are written back after it returns, or the disc,
        // and it scripts the box the case expects.
        std::function<void(const Built&, std::vector<uint8_t>& info, SetupRun& run)> setUp;
    };
    const auto ends = boundaries(product.p);
    const size_t components = ends[22], files = ends[26];
    const std::vector<Case> cases = {
        {"offset past the archive", [&](const Built& b, auto& info, SetupRun& run) {
             const uint32_t size = uint32_t(fs::file_size(b.disc(1) / "Setup1.RUX"));
             // The second component's archive offset is set one byte past the end of Setup1.RUX.
             putU32(info, components + L::component::Size + L::component::Offset, size + 1);
             run.ui.systemError(run.machine.windowsPath(b.disc(1)) + "\\Setup1.RUX");
         }},
        {"stored bytes past the last disc", [&](const Built& b, auto& info, SetupRun& run) {
             // The third file's stored size is one byte more than was written, so reading it runs
             // past the end of the only disc.
             putU32(info, files + 2 * L::file::Size + L::file::StoredSize, b.result.files[2].storedSize + 1);
             run.ui.systemError(run.machine.windowsPath(b.disc(1)) + "\\Setup1.RUX");
         }},
        {"damaged stored bytes", [&](const Built& b, auto&, SetupRun& run) {
             std::string archive = testing_support::readFile(b.disc(1) / "Setup1.RUX");
             // The archive begins with the first file's stored bytes, so flipping bits 40 bytes
             // past their size corrupts file1.bin. The box then names file1.bin under Dest.
             archive[b.result.files[0].storedSize + 40] ^= 0x55;  // inside the second file
             testing_support::writeFile(b.disc(1) / "Setup1.RUX", archive);
             run.ui.message(setup::ids::DecompressError, setup::answer::Ok, Dest + "\\file1.bin");
         }},
        {"missing archive", [&](const Built& b, auto&, SetupRun& run) {
             // The FailedOpenFile box is answered Cancel, which ends the run.
             fs::remove(b.disc(1) / "Setup1.RUX");
             run.ui.message(setup::ids::FailedOpenFile, setup::answer::Cancel,
                            run.machine.windowsPath(b.disc(1)) + "\\Setup1.RUX");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own disc, so damage to the archive or info does not carry over to
        // the next case.
        const Built built(product.p);
        auto info = testing_support::readBytes(built.disc(1) / "SetupInfo.RUX");
        SetupRun run;
        const auto before = testing_support::snapshotMachine(run.machine);
        run.ready();
        c.setUp(built, info, run);
        testing_support::writeFile(built.disc(1) / "SetupInfo.RUX", std::string(info.begin(), info.end()));
        ASSERT_TRUE(run.prepare(built.disc(1)));
        // Damage of this kind may end in Error or in a cancel, so any result but Complete passes.
        EXPECT_NE(run.install(), setup::result::Complete);
        const auto after = testing_support::snapshotMachine(run.machine);
        // A failed run is rolled back: not even the destination keeps anything.
        EXPECT_EQ(testing_support::differences(before.files, after.files), std::vector<std::string>{});
        EXPECT_EQ(testing_support::differences(before.registry, after.registry), std::vector<std::string>{});
    }
}

TEST(HostileSetups, UnterminatedTextsAndShortNumbersAreCutOrSkipped) {
    Product product;
    const Built built(product.p);
    auto info = testing_support::readBytes(built.disc(1) / "SetupInfo.RUX");
    const auto ends = boundaries(product.p);
    // ends[15] is the registry count, and the 4 bytes after it start the first registry record.
    const size_t registry = ends[15] + 4;
    // The product name fills its whole field; the second entry's 4 characters become a number.
    std::fill_n(info.begin() + L::header::ProductName, L::header::ProductNameWidth, uint8_t('N'));
    // The second entry, "Short" with data "0x2A", has its type byte set to 4.
    info.at(registry + L::registry::Size + L::registry::Type) = 4;
    testing_support::writeFile(built.disc(1) / "SetupInfo.RUX", std::string(info.begin(), info.end()));

    SetupRun run;
    ASSERT_TRUE(run.prepare(built.disc(1)));
    // The name field holds no terminator, and it must be read back as exactly 32 'N' characters.
    EXPECT_EQ(run.app->info().header.productName, std::string(32, 'N'));
    ASSERT_EQ(run.install(), setup::result::Complete);
    platform::Registry reg(run.machine);
    // The first entry is still written, but the retyped second entry must not exist.
    EXPECT_TRUE(reg.queryValue(platform::RegRoot::LocalMachine, "Software\\Hostile", "Text").ok());
    EXPECT_FALSE(reg.queryValue(platform::RegRoot::LocalMachine, "Software\\Hostile", "Short").ok());
    // file0.bin and file1.bin, component A's files in Dest, must match their sources byte for
    // byte.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(testing_support::readFile(*run.machine.hostPath(Dest + "\\file" + std::to_string(i) + ".bin")),
                  product.sources.content("file" + std::to_string(i) + ".bin"));
}

namespace {

// A host folder beside the machine folder, which nothing may change: every entry with its bytes.
struct HostFolder {
    // The folder sits beside the machine's root, so no path inside the machine's drives should
    // reach it except through a link.
    fs::path path;
    explicit HostFolder(const platform::Machine& m) : path(m.root().parent_path() / "host") {
        fs::create_directories(path / "x");
        testing_support::writeFile(path / "kept.txt", "a file of the host");  // 19 bytes
        testing_support::writeFile(path / "x" / "file0.bin", "a file of the host");
        // The copy under x is backdated twenty years. The snapshot records write times, so even a
        // touch that keeps the bytes shows as a change.
        fs::last_write_time(path / "x" / "file0.bin", fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20));
    }
    // Maps each entry's path relative to the folder to "<link> target", "<folder>", or its bytes
    // followed by "@" and its write time.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> all;
        for (auto& e : fs::recursive_directory_iterator(path)) {
            std::string& seen = all[fs::relative(e.path(), path).string()];
            if (e.is_symlink()) seen = "<link> " + fs::read_symlink(e.path()).string();
            else if (e.is_directory()) seen = "<folder>";
            else seen = testing_support::readFile(e.path()) + "@" + std::to_string(e.last_write_time().time_since_epoch().count());
        }
        return all;
    }
};

}  // namespace

TEST(HostileSetups, DestinationsOutsideTheMachineAreRefusedAndNothingIsWrittenThere) {
    Product product;
    const auto ends = boundaries(product.p);
    const size_t components = ends[22], files = ends[26];
    struct Case {
        std::string name;
        // Changes the setup information or the machine; returns the refused path the box names.
        std::function<std::string(std::vector<uint8_t>& info, SetupRun& run, const HostFolder& host)> setUp;
    };
    // Overwrites the destination of component record number component, counted from 0.
    auto destination = [&](std::vector<uint8_t>& info, int component, const std::string& folder) {
        putText(info, components + size_t(component) * L::component::Size + L::component::Destination, folder);
    };
    const std::vector<Case> cases = {
        {"destination on the host's root", [&](auto& info, SetupRun& run, const HostFolder& host) {
             // The machine's Windows name for the host's x folder.
             const std::string z = run.machine.windowsPath(host.path / "x");
             destination(info, 0, z);
             return z;
         }},
        {"destination a host path", [&](auto& info, SetupRun&, const HostFolder& host) {
             // The raw host path is given as A's destination, with no machine drive letter.
             destination(info, 0, (host.path / "x").string());
             return (host.path / "x").string();
         }},
        {"second component on the host, after the first was installed", [&](auto& info, SetupRun& run, const HostFolder& host) {
             const std::string z = run.machine.windowsPath(host.path) + "\\new";
             destination(info, 1, z);
             return z;
         }},
        {"destination through a link out of the machine", [&](auto&, SetupRun& run, const HostFolder& host) {
             // C:\Program Files is made first so that Dest itself can be created as a link to the
             // host's x folder.
             fs::create_directories(run.machine.hostPath("C:\\Program Files")->string());
             fs::create_directory_symlink(host.path / "x", *run.machine.hostPath(Dest));
             return Dest;
         }},
        {"subfolder through a link out of the machine", [&](auto&, SetupRun& run, const HostFolder& host) {
             fs::create_directories(*run.machine.hostPath(Dest));
             // Dest\b, B's folder, becomes a link to the host folder itself.
             fs::create_directory_symlink(host.path, *run.machine.hostPath(Dest + "\\b"));
             return Dest + "\\b";
         }},
        {"file name in a linked subfolder", [&](auto& info, SetupRun& run, const HostFolder& host) {
             // file0 is renamed into the subfolder x, and Dest\x is linked to the host's x, which
             // already holds a file0.bin.
             putText(info, files + L::file::Name, "x\\file0.bin");
             fs::create_directories(*run.machine.hostPath(Dest));
             fs::create_directory_symlink(host.path / "x", *run.machine.hostPath(Dest + "\\x"));
             return Dest + "\\x\\file0.bin";
         }},
        {"installed file a link to an older host file", [&](auto&, SetupRun& run, const HostFolder& host) {
             fs::create_directories(*run.machine.hostPath(Dest));
             // Dest\file0.bin is a file link to the backdated host copy, so overwriting it through
             // the link would change that copy's bytes and time.
             fs::create_symlink(host.path / "x" / "file0.bin", *run.machine.hostPath(Dest + "\\file0.bin"));
             return Dest + "\\file0.bin";
         }},
        {"temporary folder on the host", [&](auto&, SetupRun& run, const HostFolder& host) {
             const std::string z = run.machine.windowsPath(host.path);
             EXPECT_TRUE(run.machine.setEnvironment("TMP", z).ok());
             // These cases return an empty string and script their own box here, with Ok as the
             // answer.
             run.ui.message(setup::ids::FailedOpenFile, setup::answer::Ok, z + " (it lies outside this machine's drives)");
             return std::string();  // scripted here
         }},
        {"temporary folder linked out of the machine", [&](auto&, SetupRun& run, const HostFolder& host) {
             const fs::path temp = *run.machine.hostPath("C:\\Windows\\Temp");
             fs::remove_all(temp);
             fs::create_directory_symlink(host.path / "x", temp);
             run.ui.message(setup::ids::FailedOpenFile, setup::answer::Ok,
                            "C:\\Windows\\Temp (it lies outside this machine's drives: it is a link that leads out of them)");
             return std::string();  // scripted here
         }},
        {"journal folder linked out of the machine", [&](auto&, SetupRun& run, const HostFolder& host) {
             const fs::path runs = *run.machine.hostPath("C:\\Windows\\RUXRuns");
             fs::remove_all(runs);
             fs::create_directory_symlink(host.path / "x", runs);
             run.ui.message(setup::ids::WriteError, setup::answer::Ok,
                            "C:\\Windows\\RUXRuns (it lies outside this machine's drives: it is a link that leads out of them)");
             return std::string();  // scripted here
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Built built(product.p);
        auto info = testing_support::readBytes(built.disc(1) / "SetupInfo.RUX");
        SetupRun run;
        const HostFolder host(run.machine);
        run.ready();
        const std::string refused = c.setUp(info, run, host);
        testing_support::writeFile(built.disc(1) / "SetupInfo.RUX", std::string(info.begin(), info.end()));
        // Both snapshots are taken after setUp, so the links and folders a case makes are part of
        // the state that must not change.
        const auto hostBefore = host.snapshot();
        const auto before = testing_support::snapshotMachine(run.machine);
        // An empty return means the case has already scripted its box.
        if (!refused.empty()) run.ui.systemError(refused, "lies outside this machine's drives");
        ASSERT_TRUE(run.prepare(built.disc(1)));
        EXPECT_EQ(run.install(), setup::result::Error);
        EXPECT_TRUE(run.ui.done());
        EXPECT_EQ(testing_support::differences(hostBefore, host.snapshot()), std::vector<std::string>{});
        const auto after = testing_support::snapshotMachine(run.machine);
        EXPECT_EQ(testing_support::differences(before.files, after.files), std::vector<std::string>{});
        EXPECT_EQ(testing_support::differences(before.registry, after.registry), std::vector<std::string>{});
        // The host folder, the destination or its link, and TMP are reset so that the next case
        // starts clean on the same machine.
        fs::remove_all(host.path);
        fs::remove_all(*run.machine.hostPath(Dest));  // a link goes, not what it leads to
        EXPECT_TRUE(run.machine.setEnvironment("TMP", "C:\\Windows\\Temp").ok());
    }
}

// 8 MiB of zeros stored in a few hundred bytes, under a record that promises 20,000.
TEST(HostileSetups, StoredBytesThatGrowPastTheInstalledSizeAreADamagedFile) {
    Product product;
    // file1.bin's source becomes 8 MiB of zeros, which compress to little.
    product.p.files[1].source = product.sources.add("bomb", std::string(size_t(8) << 20, '\0'));
    const Built built(product.p);
    auto info = testing_support::readBytes(built.disc(1) / "SetupInfo.RUX");
    // The second file record's installed size is set to 20000, below the true 8 MiB.
    putU32(info, boundaries(product.p)[26] + L::file::Size + L::file::InstalledSize, 20000);
    testing_support::writeFile(built.disc(1) / "SetupInfo.RUX", std::string(info.begin(), info.end()));
    SetupRun run;
    const auto before = testing_support::snapshotMachine(run.machine);
    run.ready();
    run.ui.message(setup::ids::DecompressError, setup::answer::Ok, Dest + "\\file1.bin");
    ASSERT_TRUE(run.prepare(built.disc(1)));
    EXPECT_EQ(run.install(), setup::result::Error);
    // The engine's largest single output must stay within the 20000 bytes the record promised.
    EXPECT_LE(run.largestOutput, 20000u);
    const auto after = testing_support::snapshotMachine(run.machine);
    EXPECT_EQ(testing_support::differences(before.files, after.files), std::vector<std::string>{});
    EXPECT_EQ(testing_support::differences(before.registry, after.registry), std::vector<std::string>{});
}

// A planted or hostile record may name anything; the uninstaller deletes only inside the machine.
TEST(HostileSetups, UninstallRecordsNamingPathsOutsideTheMachineRemoveNothing) {
    // One machine serves every case, with C:\Tool\mine.txt as its own installed file and
    // C:\Tool\out a link to the host folder.
    const platform::Machine machine = openMachine();
    const HostFolder host(machine);
    fs::create_directories(*machine.hostPath("C:\\Tool"));
    fs::create_directory_symlink(host.path, *machine.hostPath("C:\\Tool\\out"));
    testing_support::writeFile(*machine.hostPath("C:\\Tool\\mine.txt"), "installed");
    const std::string hostWin = machine.windowsPath(host.path);
    const std::string record = "C:\\Windows\\UninstTool1.RUX";
    struct Case {
        std::string name;
        std::vector<uninstaller::Entry> entries;
        // named is the path the BadRecord message must quote.
        std::string path;  // where the record lies
        std::string named;
    };
    const std::vector<Case> cases = {
        {"file on Z:", {{0, hostWin + "\\kept.txt", ""}}, record, hostWin + "\\kept.txt"},
        {"folder on Z:", {{1, hostWin + "\\x", ""}}, record, hostWin + "\\x"},
        {"host path", {{0, (host.path / "kept.txt").string(), ""}}, record, (host.path / "kept.txt").string()},
        {"through a link", {{0, "C:\\Tool\\out\\kept.txt", ""}}, record, "C:\\Tool\\out\\kept.txt"},
        {"climbing out of a link", {{0, "C:\\Tool\\out\\x\\..\\kept.txt", ""}}, record, "C:\\Tool\\out\\x\\..\\kept.txt"},
        {"record on Z:", {{0, "C:\\Tool\\mine.txt", ""}}, hostWin + "\\record.RUX", hostWin + "\\record.RUX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The machine's own entry comes first, so that a record read newest first would reach it last.
        uninstaller::UninstallRecord r{"Tool 1", {{0, "C:\\Tool\\mine.txt", ""}}};
        r.entries.insert(r.entries.end(), c.entries.begin(), c.entries.end());
        const auto bytes = uninstaller::encodeUninstallRecord(r);
        testing_support::writeFile(*machine.hostPath(c.path), std::string(bytes.begin(), bytes.end()));
        const auto hostBefore = host.snapshot();
        const auto before = testing_support::snapshotMachine(machine);
        // The outcome must be BadRecord, with a message naming the path and saying nothing has
        // been removed.
        const auto outcome = uninstaller::uninstall(machine, c.path);
        EXPECT_EQ(outcome.kind, uninstaller::Outcome::BadRecord);
        EXPECT_NE(outcome.message.find(c.named), std::string::npos) << outcome.message;
        EXPECT_NE(outcome.message.find("nothing has been removed"), std::string::npos) << outcome.message;
        EXPECT_EQ(testing_support::differences(hostBefore, host.snapshot()), std::vector<std::string>{});
        EXPECT_EQ(testing_support::differences(before.files, testing_support::snapshotMachine(machine).files),
                  std::vector<std::string>{});
        // The record file is removed so that the next case writes its own record in its place.
        fs::remove(*machine.hostPath(c.path));
    }
}

// Setup made the product's folder and checked it; replaced by a link before the uninstall (the
// same names wait where it leads), it is looked at again: nothing is removed through it.
TEST(HostileSetups, AProductFolderReplacedByALinkAfterTheInstallIsNotUninstalledThrough) {
    Product product;
    const Built built(product.p);
    SetupRun run;
    const HostFolder host(run.machine);
    ASSERT_TRUE(run.prepare(built.disc(1)));
    ASSERT_EQ(run.install(), setup::result::Complete);
    // The host's x folder gets files with the same names the install made: file0.bin already, plus
    // file1.bin and b\file2.bin.
    for (const char* name : {"file1.bin", "b/file2.bin"}) testing_support::writeFile(host.path / "x" / name, "host");
    const fs::path folder = *run.machine.hostPath(Dest);
    // The installed folder is moved aside and a link takes its name, so the recorded paths now
    // lead into the host folder.
    fs::rename(folder, folder.string() + ".old");
    fs::create_directory_symlink(host.path / "x", folder);
    const auto hostBefore = host.snapshot();

    const auto outcome = uninstaller::uninstall(run.machine, run.app->uninstallRecordPath);
    EXPECT_EQ(outcome.kind, uninstaller::Outcome::BadRecord);
    // The refusal must name Dest, the folder that is now a link.
    EXPECT_NE(outcome.message.find("names " + Dest), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find("nothing has been removed"), std::string::npos) << outcome.message;
    EXPECT_EQ(testing_support::differences(hostBefore, host.snapshot()), std::vector<std::string>{});
    // fs::remove deletes the link only. The moved-aside install and the host folder are then
    // removed whole.
    fs::remove(folder);
    fs::remove_all(folder.string() + ".old");
    fs::remove_all(host.path);
}

// Another program puts a link in the place of the product's folder while Setup writes into it:
// the next file is refused, and neither it nor the rollback reaches through the link; the rollback
// says what it left there.
TEST(HostileSetups, AFolderReplacedByALinkDuringTheRunIsRefused) {
    Product product;
    const Built built(product.p);
    SetupRun run;
    const HostFolder host(run.machine);
    testing_support::writeFile(host.path / "x" / "file1.bin", "host");
    // The host path of Dest inside the machine's drive_c folder, the folder the callback swaps for
    // a link.
    const fs::path folder = run.machine.root() / "drive_c" / "Program Files" / "Hostile";
    // onFile runs for each destination as it is written. When file1.bin comes up, file0.bin is
    // already in the real folder, which is moved aside and replaced by a link to the host's x.
    run.ui.onFile = [&](const std::string& destination) {
        if (!destination.ends_with("file1.bin")) return;
        fs::rename(folder, folder.string() + ".old");
        fs::create_directory_symlink(host.path / "x", folder);
    };
    const auto hostBefore = host.snapshot();
    run.ready();
    run.ui.systemError(Dest, "lies outside this machine's drives");
    // The run must show the refusal naming Dest and then a RollBackIncomplete box, both answered
    // in this order.
    run.ui.message(setup::ids::RollBackIncomplete, setup::answer::Ok);
    ASSERT_TRUE(run.prepare(built.disc(1)));
    EXPECT_EQ(run.install(), setup::result::Error);
    EXPECT_TRUE(run.ui.done());
    // The last transcript line must report file0.bin as not removed, with "Access is denied."
    const std::string told = run.ui.transcript.empty() ? std::string() : run.ui.transcript.back();
    EXPECT_NE(told.find("C:\\Program Files\\Hostile\\file0.bin: Access is denied."), std::string::npos) << told;
    EXPECT_EQ(testing_support::differences(hostBefore, host.snapshot()), std::vector<std::string>{});
    fs::remove(folder);
    fs::remove_all(folder.string() + ".old");
    fs::remove_all(host.path);
}
