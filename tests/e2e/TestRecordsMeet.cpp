// Two versions of one product installed over each other, in either order, then uninstalled in
// either order: the first uninstall leaves the other whole (every file, folder, link, key and value
// its record lists, and its registration), the second leaves the machine as before the first
// installation.
#include "TwoVersions.h"
#include "libraries/uninstaller/Uninstaller.h"

using namespace e2e;
using platform::RegRoot;

namespace {

// Everything the record lists is there, files as they were before.
void expectWhole(const platform::Machine& machine, const std::string& recordPath,
                 const testing_support::MachineSnapshot& installed) {
    // Checks the remaining record against the machine. Its registration key must exist. Each file
    // or folder must hold the bytes it had after both installs, each key entry (empty value) must
    // exist, and each value entry must be readable.
    platform::Files files(machine);
    platform::Registry registry(machine);
    auto host = machine.hostPath(recordPath);
    ASSERT_TRUE(host.ok());
    auto record = setup::DecodeUninstallRecord(testing_support::readBytes(*host));
    ASSERT_TRUE(record.has_value()) << recordPath;
    // The registration key is UninstallKeyPrefix followed by the record's display name.
    EXPECT_TRUE(registry.keyExists(RegRoot::LocalMachine, std::string(setup::UninstallKeyPrefix) + record->displayName)
                    .valueOr(false));
    const auto now = testing_support::snapshotMachine(machine);
    for (const auto& e : record->entries) {
        SCOPED_TRACE(e.name + " " + e.value);
        if (e.type == setup::entrytype::File || e.type == setup::entrytype::Folder) {
            // The snapshot keys files relative to root/"drive_c", so the record's Windows path is
            // mapped to the host and made relative the same way.
            const std::string rel = fs::relative(*machine.hostPath(e.name), machine.root() / "drive_c").generic_string();
            ASSERT_TRUE(now.files.contains(rel));
            // Comparing with the post-install snapshot catches a shared file that the first
            // uninstall removed or changed.
            EXPECT_EQ(now.files.at(rel), installed.files.at(rel));
        } else if (e.value.empty()) {
            // RootOfLogType maps the record's entry type to a registry root; the result is
            // dereferenced without a check.
            EXPECT_TRUE(registry.keyExists(*setup::CSetupApp::RootOfLogType(e.type), e.name).valueOr(false));
        } else {
            EXPECT_TRUE(registry.queryValue(*setup::CSetupApp::RootOfLogType(e.type), e.name, e.value).ok());
        }
    }
}

}  // namespace

TEST(RecordsMeet, TwoVersionsUninstalledInEitherOrderLeaveTheOtherWholeAndThenNothing) {
    Sources sources;
    const Built older(multiProduct(sources, "1.00"));
    const Built newer(multiProduct(sources, "1.01"));
    for (const bool olderFirst : {true, false}) {
        for (const bool removeOlderFirst : {true, false}) {
            SCOPED_TRACE(std::string(olderFirst ? "1.00 then 1.01" : "1.01 then 1.00") + ", removed " +
                         (removeOlderFirst ? "1.00 first" : "1.01 first"));
            testing_support::TempFolder place{"machine"};
            const platform::Machine machine = *platform::Machine::openAt(place.path());
            const auto before = testing_support::snapshotMachine(machine);
            // installMulti returns the path of the record that this installation wrote.
            const std::string first = installMulti(machine, olderFirst ? older : newer);
            const std::string second = installMulti(machine, olderFirst ? newer : older);
            const std::string olderRecord = olderFirst ? first : second, newerRecord = olderFirst ? second : first;
            const auto installed = testing_support::snapshotMachine(machine);

            const std::string removed = removeOlderFirst ? olderRecord : newerRecord;
            const std::string remaining = removeOlderFirst ? newerRecord : olderRecord;
            auto outcome = uninstaller::uninstall(machine, removed);
            EXPECT_EQ(outcome.kind, uninstaller::Outcome::Done) << ::testing::PrintToString(outcome.problems);
            // The first uninstall must report exactly the other version as sharing entries with
            // it.
            EXPECT_EQ(outcome.sharedWith, std::vector<std::string>{removeOlderFirst ? "Multi 1.01" : "Multi 1.00"});
            expectWhole(machine, remaining, installed);

            outcome = uninstaller::uninstall(machine, remaining);
            EXPECT_EQ(outcome.kind, uninstaller::Outcome::Done) << ::testing::PrintToString(outcome.problems);
            // By the second uninstall nothing is shared any more, so it removes everything and the
            // machine must match the state before the first install.
            EXPECT_TRUE(outcome.sharedWith.empty());
            const auto after = testing_support::snapshotMachine(machine);
            EXPECT_EQ(testing_support::differences(before.files, after.files), std::vector<std::string>{});
            EXPECT_EQ(testing_support::differences(before.registry, after.registry), std::vector<std::string>{});
        }
    }
}
