// Test mode writes nothing but its own work files in Temp: it completes with its registration's
// key refused and the journal folder out of reach, meets no other run (a dead run waits for the
// next start that takes the installer lock, even while another program holds it), and what a
// killed test run leaves is removed by the next start of any kind.
#include "SetupAnswerer.h"
#include "SetupProducts.h"

#include "installer/logic/StringTable.h"
#include "platform/Faults.h"
#include "platform/Files.h"
#include "platform/InstallerLock.h"
#include "platform/Registry.h"
#include "platform/RunJournal.h"
#include "platform/TestRunFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDialog>

#include <map>
#include <optional>

namespace fs = std::filesystem;
using namespace setup_test;
using A = SetupAnswerer;
namespace ids = setup::ids;

namespace {

constexpr uint64_t DiscCapacity = 100000;

build::Product twoDiscs(build::Product product, const fs::path& sources) {
    addFile(product, sources, 1, "big.bin", noise(3 * DiscCapacity / 2, 7));
    return product;
}

struct TestMode : ::testing::Test {
    testing_support::TempFolder sources{"sources"};
    build::Product product = twoDiscs(smallProduct(sources.path()), sources.path());
    platform::Machine machine = openMachine();
    platform::Registry registry{machine};

    fs::path host(const std::string& path) const { return *machine.hostPath(path); }
    std::vector<std::string> namesIn(const std::string& folder) const { return testing_support::namesIn(host(folder)); }
    // Every file and folder of the machine and every hive, as they are.
    std::map<std::string, std::string> state() const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(machine.root())) {
            const auto rel = e.path().lexically_relative(machine.root()).generic_string();
            // Not the machine: the lock files, the faults and the journal of what cannot happen here
            // (the readme shown).
            if (rel.ends_with(".lock") || rel == "faults.txt" || rel == "journal.log") continue;
            // Large files (the uninstaller) by their size.
            out[rel] = e.is_directory() || e.is_symlink() ? std::string("<dir>")
                       : e.file_size() > 65536        ? std::to_string(e.file_size())
                                                      : testing_support::readFile(e.path());
        }
        return out;
    }
    // The whole dialogue in test mode, to its end. Its product spans two discs: while the run
    // asks for the second, its work files are in Temp, held, and a start meanwhile leaves them.
    void runTestMode(const SetupDiscs& discs, const std::string& name) {
        std::string status;
        std::vector<std::string> during;
        SetupAnswerer answers(name);
        answers.page(133, {A::click(1)})
            .page(134, {A::click(1)})
            .page(135, {A::type(1014, "Ann"), A::click(1)})
            .page(136, {A::click(1)})
            .page(137, {A::click(1)})
            .page(139, {A::click(1)})
            .box(ids::ReadyToInstall, QMessageBox::Yes)
            .progress(false, &status)
            .page(102, {A::custom([&](QDialog*) {
                            platform::journal::removeDeadTestRunFiles(machine);
                            during = namesIn(machine.tempFolder());
                        }),
                        A::type(1000, machine.windowsPath(discs.disc(2))), A::click(1)})
            .page(142, {A::click(1)})
            .page(140, {A::click(1)});
        EXPECT_EQ(runSetup(discs, {"Test"}), 0);
        EXPECT_TRUE(answers.done()) << answers.transcriptText();
        EXPECT_EQ(status, "Complete.");
        ASSERT_EQ(during.size(), 2u) << ::testing::PrintToString(during);
        for (const auto& file : during) EXPECT_TRUE(platform::journal::isTestRunFileName(file)) << file;
        EXPECT_EQ(namesIn(machine.tempFolder()), std::vector<std::string>{}) << "a run that ends leaves nothing";
    }
};

}  // namespace

TEST_F(TestMode, CompletesWithItsRegistrationRefusedAndTheJournalFolderOutOfReach) {
    const auto discs = writeDiscs(product, DiscCapacity);
    ASSERT_TRUE(platform::injectFault(machine, platform::FaultKind::RegistryWrite,
                                      "HKEY_LOCAL_MACHINE\\" + std::string(platform::journal::RunsKey))
                    .ok());
    // The journal folder a link out of the machine: nothing may be written there.
    testing_support::TempFolder outside{"outside"};
    fs::create_directories(host(platform::journal::journalFolder(machine)).parent_path());
    fs::remove_all(host(platform::journal::journalFolder(machine)));
    fs::create_directory_symlink(outside.path(), host(platform::journal::journalFolder(machine)));
    const auto before = state();
    runTestMode(*discs, "test-mode-refused");
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

TEST_F(TestMode, MeetsNoOtherRunAndClearsWhatADeadTestRunLeft) {
    const auto discs = writeDiscs(product, DiscCapacity);
    // A run that died, its journal registered; another program holds the installer lock.
    testing_support::writeFile(host("C:\\Half\\made.txt"), "half");
    testing_support::writeFile(host("C:\\Windows\\RUXRuns\\RUX1.RUN"), "RUXRUN\t1\tHalf 1.0\nD\tC:\\Half\nF\tC:\\Half\\made.txt\n");
    ASSERT_TRUE(platform::journal::registerRun(registry, "RUX1.RUN", "Half 1.0").ok());
    // What a test run killed before now left: its work file, held no more.
    std::string dead;
    {
        auto made = platform::journal::TestRunFile::make(platform::Files(machine), machine.tempFolder());
        ASSERT_TRUE(made) << made.error().text;
        dead = made->path();
    }
    std::optional<platform::InstallerLock> lock;
    {
        auto taken = platform::InstallerLock::tryAcquire(machine);
        ASSERT_TRUE(taken);
        lock.emplace(std::move(*taken));
    }
    runTestMode(*discs, "test-mode-beside-a-lock");
    EXPECT_FALSE(platform::Files(machine).exists(dead)) << "a test start removes a dead test run's work files";
    EXPECT_EQ(testing_support::readFile(host("C:\\Half\\made.txt")), "half") << "the dead run waits";
    EXPECT_EQ(namesIn(platform::journal::journalFolder(machine)), std::vector<std::string>{"RUX1.RUN"});
    EXPECT_EQ(platform::journal::registeredRuns(registry)->size(), 1u);

    // The next start that takes the lock finishes it.
    lock.reset();
    SetupAnswerer answers("test-mode-then-a-real-start");
    answers.box(ids::UnfinishedRunUndone, QMessageBox::Ok)
        .page(133, {A::click(2)})
        .box(ids::ConfirmCancel, QMessageBox::Yes)
        .box(ids::InstallationNotCompleted, QMessageBox::Ok);
    EXPECT_EQ(runSetup(*discs), 1);
    EXPECT_TRUE(answers.done()) << answers.transcriptText();
    EXPECT_FALSE(platform::Files(machine).exists("C:\\Half"));
    EXPECT_EQ(namesIn(platform::journal::journalFolder(machine)), std::vector<std::string>{});
}
