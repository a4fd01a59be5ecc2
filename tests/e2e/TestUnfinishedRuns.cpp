// A run of Setup that dies leaves its journal; the next start of Setup, or of the uninstaller,
// finishes its rollback from it. The machine folder is copied as it stands before each file of an
// installation and of an upgrade, as a process killed then would leave it, and each copy is
// finished by the next start: the machine is as before the run, files, folders, hives and the
// temporary folder, the other product's replaced file and value included.
#include "TwoVersions.h"
#include "installer/logic/RunJournal.h"
#include "libraries/uninstaller/UninstallRecord.h"
#include "libraries/uninstaller/Uninstaller.h"
#include "libraries/uninstaller/UnfinishedRuns.h"
#include "platform/Faults.h"
#include "platform/RunJournal.h"

#include <csignal>
#include <functional>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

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
    // The hive of HKEY_LOCAL_MACHINE takes three writes (the run's registration, the components'
    // counts and keys), then no more.
    ASSERT_TRUE(platform::injectFault(machine, platform::FaultKind::RegistryWrite, "HKEY_LOCAL_MACHINE",
                                      platform::err::AccessDenied, -1, 3).ok());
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

namespace {

// Runs `work` in a child process, which an injected crash may kill; its wait status.
int inChild(const std::function<bool()>& work) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(work() ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

bool killed(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

}  // namespace

// A run killed at each write of its registration (as it registers, as it unregisters at its end,
// as its rollback's one write of the registry unregisters it), and a start killed as its rollback
// writes: one start after leaves no registration, no Runs key and no journal, and the machine as
// the run left it complete, or as before it.
TEST(UnfinishedRuns, KilledAtTheRegistrationsWritesOneStartLeavesNoRegistration) {
    enum Ends { Registering, Completing, RollingBack, StartRollingBack };
    const struct {
        const char* name;
        int skip;  // the machine hive's writes before the one the process dies in
        Ends ends;
    } moments[] = {
        {"as it registers", 0, Registering},
        {"as it unregisters its complete run", 2, Completing},
        {"as its rollback unregisters it", 2, RollingBack},
        {"a start, as its rollback of a journal cut off in its last line unregisters it", 0, StartRollingBack},
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.name);
        testing_support::TempFolder place{"machine"};
        const platform::Machine machine = *platform::Machine::openAt(place.path());
        platform::Files files(machine, platform::WriteScope::MachineDrives);
        platform::Registry registry(machine);
        const auto before = testing_support::snapshotMachine(machine);
        const std::string journal = "C:\\Windows\\RUXRuns\\RUX1.RUN";
        if (moment.ends == StartRollingBack) {
            // A run killed as it wrote a line: it had made a folder, a file and a value.
            testing_support::writeFile(*machine.hostPath("C:\\Tool\\a.txt"), "the run's");
            ASSERT_TRUE(registry.createKey(platform::RegRoot::LocalMachine, "Software\\Tool").ok());
            ASSERT_TRUE(registry.setString(platform::RegRoot::LocalMachine, "Software\\Tool", "Path", "C:\\Tool").ok());
            testing_support::writeFile(*machine.hostPath(journal),
                                       "RUXRUN\t1\tTool 1.0\nD\tC:\\Tool\nF\tC:\\Tool\\a.txt\nK\t3\tSoftware\\Tool\n"
                                       "V\t3\tSoftware\\Tool\tPath\nF\tC:\\Tool\\b.t");
            ASSERT_TRUE(platform::journal::registerRun(registry, "RUX1.RUN", "Tool 1.0").ok());
        }
        ASSERT_TRUE(platform::injectFault(machine, platform::FaultKind::RegistryCrash, "HKEY_LOCAL_MACHINE",
                                          platform::err::AccessDenied, 1, moment.skip).ok());
        const int status = inChild([&] {
            if (moment.ends == StartRollingBack) return !platform::journal::finishUnfinishedRuns(machine).empty();
            setup::RunJournal run(files, registry);
            auto batch = [&] { return registry.beginBatch(); };
            if (!run.Begin("Tool 1.0")) return false;
            if (!run.Note(setup::pathChange(setup::change::NewFolder, "C:\\Tool")) ||
                !run.Note(setup::pathChange(setup::change::NewFile, "C:\\Tool\\a.txt")) ||
                !run.Note(setup::keyChange(setup::change::NewKey, platform::RegRoot::LocalMachine, "Software\\Tool")) ||
                !run.Note(setup::keyChange(setup::change::NewValue, platform::RegRoot::LocalMachine, "Software\\Tool", "Path")) ||
                !run.Sync())
                return false;
            testing_support::writeFile(*machine.hostPath("C:\\Tool\\a.txt"), "the run's");
            auto values = batch();
            if (!values || !registry.createKey(platform::RegRoot::LocalMachine, "Software\\Tool") ||
                !registry.setString(platform::RegRoot::LocalMachine, "Software\\Tool", "Path", "C:\\Tool") || !values->commit())
                return false;
            if (moment.ends == Completing) run.Complete();
            else run.RollBack();
            return true;
        });
        ASSERT_TRUE(killed(status)) << status;
        ASSERT_TRUE(platform::clearFaults(machine).ok());
        if (moment.ends == StartRollingBack) {
            const std::string text = testing_support::readFile(*machine.hostPath(journal));
            EXPECT_TRUE(text.ends_with("\tPath\nU\n")) << "marked rolled back, the cut-off line gone:\n" << text;
        }

        const auto runs = platform::journal::finishUnfinishedRuns(machine);
        // A run that died as it registered had changed nothing, and goes without a word.
        EXPECT_EQ(runs.size(), moment.ends == Registering ? 0u : 1u);
        for (const auto& run : runs) {
            EXPECT_TRUE(run.problems.empty()) << ::testing::PrintToString(run.problems);
            EXPECT_EQ(run.completed, moment.ends == Completing);
        }
        EXPECT_FALSE(registry.keyExists(platform::RegRoot::LocalMachine, "Software\\RUX").valueOr(true)) << "no registration";
        for (const auto& e : fs::directory_iterator(*machine.hostPath(platform::journal::journalFolder(machine))))
            ADD_FAILURE() << e.path();
        if (moment.ends == Completing) {
            EXPECT_EQ(testing_support::readFile(*machine.hostPath("C:\\Tool\\a.txt")), "the run's");
            EXPECT_TRUE(registry.queryValue(platform::RegRoot::LocalMachine, "Software\\Tool", "Path").ok());
        } else {
            expectSame(before, machine);
        }
        EXPECT_TRUE(platform::journal::finishUnfinishedRuns(machine).empty());
    }
}

// Another product installed and registered; a registered journal of another run names its record,
// its registration's key and values and the count of its shared file, and a record registered
// beside it lists that file: the journal's rollback leaves all of it, the record's uninstall takes
// no use of the count, and the product's own uninstall then leaves the machine as before.
TEST(UnfinishedRuns, NoJournalOrRecordTakesAnythingOfAnotherProduct) {
    Sources sources;
    const Built first(multiProduct(sources, "1.00"));
    testing_support::TempFolder place{"machine"};
    const platform::Machine machine = *platform::Machine::openAt(place.path());
    platform::Registry registry(machine);
    const auto empty = testing_support::snapshotMachine(machine);
    const std::string record = installMulti(machine, first);
    const auto installed = testing_support::snapshotMachine(machine);
    const std::string core = MultiFolder + "\\core.dll";
    const std::string key = std::string(setup::UninstallKeyPrefix) + "Multi 1.00";
    const std::string shared(setup::SharedDllsKey);
    auto count = [&] {
        auto v = registry.queryValue(platform::RegRoot::LocalMachine, shared, core);
        return v && v->data.size() == 4 ? int(v->data[0]) : 0;
    };
    ASSERT_EQ(count(), 1);

    testing_support::writeFile(*machine.hostPath("C:\\Windows\\RUXRuns\\RUX7.RUN"),
                               "RUXRUN\t1\tHostile 1.0\nF\t" + record + "\nK\t3\t" + key + "\nV\t3\t" + key +
                                   "\tDisplayName\nS\t3\t" + key + "\tUninstallString\t1\t6576696C00\nV\t3\t" + shared +
                                   "\t" + core + "\n");
    ASSERT_TRUE(platform::journal::registerRun(registry, "RUX7.RUN", "Hostile 1.0").ok());
    const auto runs = platform::journal::finishUnfinishedRuns(machine);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].problems.empty()) << ::testing::PrintToString(runs[0].problems);
    expectSame(installed, machine);

    const std::string hostile = "C:\\Windows\\UninstHostile1.RUX";
    const auto bytes = uninstaller::encodeUninstallRecord({"Hostile 1", {{0, core, ""}}});
    testing_support::writeFile(*machine.hostPath(hostile), std::string(bytes.begin(), bytes.end()));
    const std::string hostileKey = std::string(setup::UninstallKeyPrefix) + "Hostile 1";
    ASSERT_TRUE(registry.createKey(platform::RegRoot::LocalMachine, hostileKey).ok());
    ASSERT_TRUE(registry.setString(platform::RegRoot::LocalMachine, hostileKey, "UninstallString",
                                   "C:\\Windows\\RUXUninst " + hostile).ok());
    EXPECT_EQ(uninstaller::uninstall(machine, hostile).kind, uninstaller::Outcome::Done);
    EXPECT_EQ(count(), 1) << "Multi's use of its shared file stays";
    expectSame(installed, machine);

    EXPECT_EQ(uninstaller::uninstall(machine, record).kind, uninstaller::Outcome::Done);
    expectSame(empty, machine);
}

// A repair whose registration is refused for good is rolled back: the values of the registration
// it would have written are as they were, and so is everything else, so the rollback has nothing
// to write there and says nothing of what it could not have written.
TEST(UnfinishedRuns, ARollbackThatFindsTheMachineAsBeforeSaysNothing) {
    Sources sources;
    const Built first(multiProduct(sources, "1.00"));
    testing_support::TempFolder place{"machine"};
    const platform::Machine machine = *platform::Machine::openAt(place.path());
    installMulti(machine, first);
    const auto installed = testing_support::snapshotMachine(machine);

    SetupRun run(machine);
    ASSERT_TRUE(run.prepare(first.disc(1)));
    const std::string key = "HKEY_LOCAL_MACHINE\\" + std::string(setup::UninstallKeyPrefix) + "Multi 1.00";
    ASSERT_TRUE(platform::injectFault(machine, platform::FaultKind::RegistryWrite, key).ok());
    run.ready();
    run.ui.systemError(key, "Access is denied");
    EXPECT_EQ(run.install(), setup::result::Error);
    EXPECT_TRUE(run.ui.done()) << ::testing::PrintToString(run.ui.transcript);
    ASSERT_TRUE(platform::clearFaults(machine).ok());
    expectSame(installed, machine);
    EXPECT_TRUE(platform::journal::finishUnfinishedRuns(machine).empty());
}
