// A run of Setup that dies leaves its journal; the next start of Setup, or of the uninstaller,
// finishes its rollback from it. The machine folder is copied as it stands before each file of an
// installation and of an upgrade, as a process killed then would leave it, and each copy is
// finished by the next start: the machine is as before the run, files, folders, hives and the
// temporary folder, the other product's replaced file and value included.
#include "TwoVersions.h"
#include "installer/logic/RunJournal.h"
#include "libraries/uninstaller/UnfinishedRuns.h"
#include "platform/Faults.h"
#include "platform/RunJournal.h"

#include <optional>

using namespace e2e;

namespace {

struct Moments {
    testing_support::TempFolder folder{"moments"};
    std::vector<fs::path> taken;

    void take(const platform::Machine& machine) {
        const fs::path copy = folder.path() / std::to_string(taken.size());
        fs::copy(machine.root(), copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // With their times, as the snapshot tells large files (the uninstaller's) by size and time.
        for (const auto& e : fs::recursive_directory_iterator(machine.root()))
            if (e.is_regular_file() && !e.is_symlink())
                fs::last_write_time(copy / fs::relative(e.path(), machine.root()), e.last_write_time());
        taken.push_back(copy);
    }
};

void expectSame(const testing_support::MachineSnapshot& before, const platform::Machine& machine) {
    const auto after = testing_support::snapshotMachine(machine);
    EXPECT_EQ(testing_support::differences(before.files, after.files), std::vector<std::string>{});
    EXPECT_EQ(testing_support::differences(before.registry, after.registry), std::vector<std::string>{});
}

}  // namespace

TEST(UnfinishedRuns, ARunThatDiesBeforeAnyFileOrBeforeItsRecordIsUndoneByTheNextStart) {
    Sources sources;
    const Built first(multiProduct(sources, "1.00"));
    const Built upgrade(multiProduct(sources, "1.01"));
    for (const bool upgrading : {false, true}) {
        SCOPED_TRACE(upgrading ? "upgrade" : "installation");
        testing_support::TempFolder place{"machine"};
        const platform::Machine machine = *platform::Machine::openAt(place.path());
        plantCommon(machine);
        if (upgrading) installMulti(machine, first);
        const auto before = testing_support::snapshotMachine(machine);

        Moments moments;
        {
            SetupRun run(machine);
            ASSERT_TRUE(run.prepare((upgrading ? upgrade : first).disc(1)));
            run.ui.onFile = [&](const std::string&) { moments.take(machine); };
            run.ready();
            ASSERT_EQ(run.app->StartInstallation(), setup::result::Complete);
            moments.take(machine);  // every change made, the record not yet written
            ASSERT_TRUE(run.app->WriteUninstallRecord());
        }
        ASSERT_GE(moments.taken.size(), 6u);
        const std::string product = upgrading ? "Multi 1.01" : "Multi 1.00";
        for (std::size_t i = 0; i < moments.taken.size(); ++i) {
            SCOPED_TRACE("moment " + std::to_string(i));
            const platform::Machine copy = *platform::Machine::openAt(moments.taken[i]);
            const auto runs = platform::journal::finishUnfinishedRuns(copy);
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_EQ(runs[0].displayName, product);
            EXPECT_FALSE(runs[0].completed);
            // Before the first file an upgrade has made nothing but its work files.
            EXPECT_TRUE(i == 0 || runs[0].undone());
            EXPECT_TRUE(runs[0].problems.empty()) << ::testing::PrintToString(runs[0].problems);
            expectSame(before, copy);
            // Finished once: the next start finds nothing more.
            EXPECT_TRUE(platform::journal::finishUnfinishedRuns(copy).empty());
        }
    }
}

// A journal that a live run holds is not touched; one whose run had completed only loses the
// originals it kept and its work files; half-made steps (noted, not yet done) undo to nothing.
TEST(UnfinishedRuns, LiveRunsAreLeftAloneAndCompleteOnesOnlyLoseTheirWorkFiles) {
    testing_support::TempFolder place{"machine"};
    const platform::Machine machine = *platform::Machine::openAt(place.path());
    platform::Files files(machine, platform::WriteScope::MachineDrives);
    platform::Registry registry(machine);
    auto host = [&](const std::string& path) { return *machine.hostPath(path); };
    testing_support::writeFile(host("C:\\Kept\\original.txt"), "original");

    // Alive: its journal is held. Noted changes, one half done: a file kept aside whose new
    // bytes never came, a folder noted but never made.
    std::optional<setup::RunJournal> live;
    live.emplace(files, registry);
    ASSERT_TRUE(live->Begin("Live 1").ok());
    const std::string copy = live->KeepPath();
    ASSERT_TRUE(live->Note(setup::pathChange(setup::change::Replaced, "C:\\Kept\\original.txt", copy)).ok());
    ASSERT_TRUE(files.move("C:\\Kept\\original.txt", copy).ok());
    ASSERT_TRUE(live->Note(setup::pathChange(setup::change::NewFolder, "C:\\Never\\Made")).ok());
    EXPECT_TRUE(platform::journal::finishUnfinishedRuns(machine).empty());
    EXPECT_FALSE(fs::exists(host("C:\\Kept\\original.txt")));

    // The process ends without ending the run: the next start puts the original back.
    const std::string journal = live->Path();
    live.reset();
    const auto runs = platform::journal::finishUnfinishedRuns(machine);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].displayName, "Live 1");
    EXPECT_EQ(testing_support::readFile(host("C:\\Kept\\original.txt")), "original");
    EXPECT_FALSE(fs::exists(host(copy)));
    EXPECT_FALSE(fs::exists(host(journal)));

    // Complete: what it made stays, what it kept goes.
    std::optional<setup::RunJournal> complete;
    complete.emplace(files, registry);
    ASSERT_TRUE(complete->Begin("Done 1").ok());
    const std::string kept = complete->KeepPath();
    ASSERT_TRUE(complete->Note(setup::pathChange(setup::change::Replaced, "C:\\Kept\\original.txt", kept)).ok());
    ASSERT_TRUE(files.move("C:\\Kept\\original.txt", kept).ok());
    ASSERT_TRUE(complete->Note(setup::pathChange(setup::change::NewFile, "C:\\Kept\\original.txt")).ok());
    testing_support::writeFile(host("C:\\Kept\\original.txt"), "installed");
    ASSERT_TRUE(complete->Note(setup::pathChange(setup::change::Complete, {})).ok());
    complete.reset();
    const auto finished = platform::journal::finishUnfinishedRuns(machine);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_FALSE(finished[0].undone());
    EXPECT_TRUE(uninstaller::finishedRunsReport(finished).empty());
    EXPECT_EQ(testing_support::readFile(host("C:\\Kept\\original.txt")), "installed");
    EXPECT_FALSE(fs::exists(host(kept)));
    for (const auto& folder : {machine.tempFolder(), platform::journal::journalFolder(machine)})
        for (const auto& e : fs::directory_iterator(host(folder))) ADD_FAILURE() << e.path();
    EXPECT_FALSE(registry.keyExists(platform::RegRoot::LocalMachine, "Software\\RUX").valueOr(true)) << "unregistered";
}

namespace {

// The original that a run kept of a path, found among what was set aside.
std::optional<std::string> keptOriginal(const platform::Machine& machine, const std::string& content) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(*machine.hostPath(platform::journal::setAsideFolder(machine)), ec))
        if (e.is_regular_file() && e.path().extension() != ".RUN" && testing_support::readFile(e.path()) == content)
            return e.path().string();
    return std::nullopt;
}

}  // namespace

// An upgrade fails, and its rollback cannot put the original of a file back (the file is in use):
// the upgrade's file stays where it is, never removed before its original is back; the original
// waits, set aside with the journal; the run says so at its end, once: the next start has nothing
// to say of it.
TEST(UnfinishedRuns, ARollbackWhosePutBackFailsKeepsTheCurrentFileAndSaysSoOnce) {
    Sources sources;
    const Built first(multiProduct(sources, "1.00"));
    const Built upgrade(multiProduct(sources, "1.01"));
    testing_support::TempFolder place{"machine"};
    const platform::Machine machine = *platform::Machine::openAt(place.path());
    installMulti(machine, first);
    const std::string app = MultiFolder + "\\app.exe";
    const std::string original = testing_support::readFile(*machine.hostPath(app));

    SetupRun run(machine);
    ASSERT_TRUE(run.prepare(upgrade.disc(1)));
    std::optional<platform::FileLock> inUse;
    run.ui.onFile = [&](const std::string& destination) {
        // Main's last file: app.exe is 1.01's by now, and a program holds it open.
        if (!destination.ends_with("new.dat")) return;
        auto lock = platform::FileLock::acquire(*machine.hostPath(app));
        ASSERT_TRUE(lock.ok());
        inUse.emplace(std::move(*lock));
        ASSERT_TRUE(platform::injectFault(machine, platform::FaultKind::RegistryWrite, "HKEY_CURRENT_USER\\Software\\Multi").ok());
    };
    run.ready();
    run.ui.systemError("HKEY_CURRENT_USER\\Software\\Multi\\Version", "Access is denied");
    run.ui.message(setup::ids::RollBackIncomplete, setup::answer::Ok);
    EXPECT_EQ(run.install(), setup::result::Error);
    EXPECT_TRUE(run.ui.done());
    ASSERT_TRUE(platform::clearFaults(machine).ok());
    inUse.reset();

    const std::string told = run.ui.transcript.back();
    EXPECT_NE(told.find(app + ": its original could not be put back"), std::string::npos) << told;
    EXPECT_NE(told.find(platform::journal::setAsideFolder(machine)), std::string::npos) << told;
    const std::string current = testing_support::readFile(*machine.hostPath(app));
    EXPECT_NE(current.find("app.exe of Multi 1.01"), std::string::npos) << "the current file stays";
    EXPECT_TRUE(keptOriginal(machine, original)) << "the original waits, set aside";
    EXPECT_NE(testing_support::readFile(*machine.hostPath(MultiFolder + "\\core.dll")).find("of Multi 1.00"), std::string::npos);
    EXPECT_FALSE(platform::Files(machine).exists(MultiFolder + "\\new.dat"));
    EXPECT_TRUE(platform::journal::finishUnfinishedRuns(machine).empty()) << "told once, at the end of the run";
}

// An upgrade whose registration is refused, and whose rollback's own registry write is refused too:
// the run says so at its end, naming what stays, and sets its journal aside; the next start says
// nothing of a run that did not finish. An upgrade, because a repair counts nothing again and so
// leaves its rollback no counts to put back.
TEST(UnfinishedRuns, ARollbackThatCannotWriteTheRegistryIsToldAtTheEndOfItsRun) {
    Sources sources;
    const Built first(multiProduct(sources, "1.00"));
    const Built upgrade(multiProduct(sources, "1.01"));
    testing_support::TempFolder place{"machine"};
    const platform::Machine machine = *platform::Machine::openAt(place.path());
    const std::string record = installMulti(machine, first);
    const std::string recordBefore = testing_support::readFile(*machine.hostPath(record));

    SetupRun run(machine);
    ASSERT_TRUE(run.prepare(upgrade.disc(1)));
    // The hive of HKEY_LOCAL_MACHINE takes two writes (the components' counts and keys), then no more.
    ASSERT_TRUE(platform::injectFault(machine, platform::FaultKind::RegistryWrite, "HKEY_LOCAL_MACHINE",
                                      platform::err::AccessDenied, -1, 2).ok());
    run.ready();
    run.ui.systemError("HKEY_LOCAL_MACHINE\\" + std::string(setup::UninstallKeyPrefix) + "Multi 1.01", "Access is denied");
    run.ui.message(setup::ids::RollBackIncomplete, setup::answer::Ok);
    EXPECT_EQ(run.install(), setup::result::Error);
    EXPECT_TRUE(run.ui.done()) << ::testing::PrintToString(run.ui.transcript);
    ASSERT_TRUE(platform::clearFaults(machine).ok());

    const std::string told = run.ui.transcript.back();
    EXPECT_NE(told.find("HKEY_LOCAL_MACHINE\\" + std::string(setup::SharedDllsKey)), std::string::npos) << told;
    EXPECT_NE(told.find(platform::journal::setAsideFolder(machine)), std::string::npos) << told;
    EXPECT_EQ(testing_support::readFile(*machine.hostPath(record)), recordBefore) << "the earlier record is back";
    EXPECT_TRUE(platform::journal::finishUnfinishedRuns(machine).empty()) << "no start claims it did not finish";
}
